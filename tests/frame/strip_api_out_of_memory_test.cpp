// Out of memory at every allocation in turn in the fill solver's entry points.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/failing_allocator.h"
#include "fixtures/materials.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;
using test::AllocationFailure;
using test::liveAllocations;

// Bounds the search for a build that succeeds; the loop normally leaves through its break long
// before.
constexpr long kMaxAllocationsPerCall = 100000;

// An 8 x 6 x 6 grid holding a 4 x 4 x 4 block of part voxels (240 on its faces)
// with a bar sticking out along x.
struct BlockPart {
    std::vector<unsigned char> voxels = std::vector<unsigned char>(8 * 6 * 6, 0);
    std::vector<float> thickness = std::vector<float>(8 * 6 * 6, 4.0f);
    int partVoxels = 0;

    // Sets 4 * 4 * 4 = 64 block voxels and the bar's two at x 5 and 6, so partVoxels ends at 66.
    BlockPart() {
        for (int z = 1; z <= 4; ++z)
            for (int y = 1; y <= 4; ++y)
                for (int x = 1; x <= 6; ++x) {
                    // Past the block only the column y 2, z 2 is kept, which forms the bar.
                    if (x > 4 && (y != 2 || z != 2)) continue;
                    // x >= 4 covers the block's end face and the whole bar; only the 2 x 2 x 2
                    // core of the block gets 255.
                    const bool face = x == 1 || x >= 4 || y == 1 || y == 4 || z == 1 || z == 4;
                    voxels[x + 8 * y + 48 * z] = face ? 240 : 255;
                    ++partVoxels;
                }
    }
};

// Moves the failing allocation one further on each pass until a build completes. Each pass
// compares the live allocation count with the one taken before it, both after a throw and after
// building and releasing a strip.
TEST(OutOfMemory, BuildStripFreesTheHalfBuiltStripAndThrows) {
    BlockPart part;
    Material pp = test::meltMaterial();
    unsigned int gate[3] = {1, 2, 2};
    long failures = 0;
    for (long n = 0; n < kMaxAllocationsPerCall; ++n) {
        const long before = liveAllocations();
        int segments = -1;
        VoxelMeshStrip* strip = nullptr;
        bool threw = false;
        {
            // The inner scope ends the failure mode before the checks below, which may allocate
            // themselves.
            AllocationFailure fail(n);
            try {
                strip = api::BuildStrip(part.voxels.data(), 2.0, 1.0, 8, 6, 6, part.thickness.data(), part.partVoxels,
                                        &pp, 1.0, 2, segments, gate, 3);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (threw) {
            ++failures;
            // A throw leaves the assignment undone, so strip keeps its initial null and there is
            // nothing to release.
            EXPECT_EQ(strip, nullptr);
            if (test::kCountsEveryAllocation) {
                EXPECT_EQ(liveAllocations(), before) << "leak after failing allocation " << n;
            }
            continue;
        }
        ASSERT_NE(strip, nullptr) << "allocation " << n;
        EXPECT_GT(segments, 0);
        api::ReleseStrip(strip);
        if (test::kCountsEveryAllocation) {
            EXPECT_EQ(liveAllocations(), before);
        }
        break;
    }
    // Without one failing pass the test would have shown nothing about cleaning up.
    EXPECT_GE(failures, 1);
}

TEST(OutOfMemory, SetStripMaterialSwallowsTheFailureAndKeepsTheStrip) {
    BlockPart part;
    Material pp = test::meltMaterial();
    unsigned int gate[3] = {1, 2, 2};
    int segments = 0;
    VoxelMeshStrip* strip = api::BuildStrip(part.voxels.data(), 2.0, 1.0, 8, 6, 6, part.thickness.data(),
                                            part.partVoxels, &pp, 1.0, 2, segments, gate, 3);
    ASSERT_NE(strip, nullptr);
    std::vector<unsigned int> order(static_cast<std::size_t>(part.partVoxels)), again(order.size());
    std::vector<float> cost(order.size()), costAgain(order.size());
    // One buffer serves all five segment arrays: slice i starts at i * segments.
    std::vector<double> s(5 * static_cast<std::size_t>(segments));
    const std::size_t k = static_cast<std::size_t>(segments);
    api::GetStrip(strip, &s[0], &s[k], &s[2 * k], &s[3 * k], &s[4 * k], order.data(), cost.data());
    for (long n = 0; n < 64; ++n) {
        AllocationFailure fail(n);
        EXPECT_NO_THROW(api::SetStripMaterial(strip, &pp));
        // Once a call finishes without reaching the failing allocation, larger n would add
        // nothing.
        if (!fail.triggered()) break;
    }
    api::GetStrip(strip, &s[0], &s[k], &s[2 * k], &s[3 * k], &s[4 * k], again.data(), costAgain.data());
    // The fill order read before the failures must come back unchanged.
    EXPECT_EQ(again, order);
    api::ReleseStrip(strip);
}

}  // namespace
}  // namespace velidor
