// Running out of memory in the knife-edge inspection, allocation by allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "inspectors/create_moulding_inspectors.h"
#include "inspectors/inspect_knife_edges.h"
#include "fixtures/failing_allocator.h"

namespace velidor {
namespace {

using VelidorInteractiveSolver::MouldingInspectors;

// Three faces along the row y = z = 1 of a 12 x 3 x 3 grid, marching along +x:
// at threshold 0 only the first lists its voxel, at 3 the other two do.
std::unique_ptr<MouldingInspectors> threeFaces() {
    std::vector<unsigned char> bytes(12 * 3 * 3, 7);
    const int row = 12 + 12 * 3;
    bytes[row + 2] = 240;
    bytes[row + 5] = 0;
    bytes[row + 6] = 240;
    bytes[row + 8] = 0;
    bytes[row + 9] = 0;
    bytes[row + 10] = 240;
    std::vector<double> coords;
    std::vector<int> ids;
    for (double x : {2.0, 5.0, 8.0}) {
        const double p[9] = {x, 1.25, 1.25, x, 1.75, 1.25, x, 1.5, 2.0};
        for (int k = 0; k < 3; ++k) ids.push_back(static_cast<int>(coords.size() / 3) + k);
        coords.insert(coords.end(), p, p + 9);
    }
    const int size[3] = {12, 3, 3};
    const double origin[3] = {0, 0, 0};
    return createMouldingInspectors(size, bytes, origin, 1.0, 3, 9, ids.data(), coords.data());
}

TEST(KnifeEdgesOutOfMemory, ProbingKeepsTheOldResultsAndJoiningEmptiesBoth) {
    auto m = threeFaces();
    ASSERT_NE(m, nullptr);
    inspectKnifeEdges(*m, 0.0);
    const std::vector<std::uint32_t> oldVoxels = m->knifeEdgeVoxels;
    const std::vector<double> oldValues = m->knifeEdgeValues;
    ASSERT_EQ(oldVoxels.size(), 1u);

    int keptOld = 0, leftEmpty = 0;
    bool completed = false;
    for (long failAt = 0; failAt < 100 && !completed; ++failAt) {
        bool threw = false;
        {
            test::AllocationFailure fail(failAt);
            try {
                inspectKnifeEdges(*m, 3.0);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (!threw) {
            completed = true;
            break;
        }
        SCOPED_TRACE(failAt);
        ASSERT_EQ(m->knifeEdgeVoxels.size(), m->knifeEdgeValues.size());
        if (m->knifeEdgeVoxels.empty()) {
            ++leftEmpty;
        } else {
            EXPECT_EQ(m->knifeEdgeVoxels, oldVoxels);
            EXPECT_EQ(m->knifeEdgeValues, oldValues);
            ++keptOld;
        }
        // Back to the old results for the next attempt: the handle stays usable.
        inspectKnifeEdges(*m, 0.0);
        ASSERT_EQ(m->knifeEdgeVoxels, oldVoxels);
    }
    ASSERT_TRUE(completed);
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(leftEmpty, 0);
    EXPECT_EQ(m->knifeEdgeVoxels, (std::vector<std::uint32_t>{12 + 36 + 5, 12 + 36 + 8}));
    EXPECT_EQ(m->knifeEdgeValues, (std::vector<double>{1.5, 2.25}));
}

}  // namespace
}  // namespace velidor
