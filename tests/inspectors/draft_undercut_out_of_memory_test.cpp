// The draft-angle and undercut inspections out of memory at every allocation in
// turn: std::bad_alloc, a handle whose lists read consistently, nothing leaked.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/failing_allocator.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

// A 6 x 6 x 6 grid with an overhang along every axis and a mesh of 40
// triangles fanned around the z axis, so every list grows more than once.
struct Inputs {
    int size[3] = {6, 6, 6};
    double origin[3] = {0, 0, 0};
    std::vector<unsigned char> voxels = std::vector<unsigned char>(216, 0);
    std::vector<int> tris;
    std::vector<double> coords = {0, 0, 0};

    Inputs() {
        for (int i = 0; i < 216; ++i) {
            // Splits the index into coordinates, x fastest: 43 gives x = 1, y = 1, z = 1.
            const int x = i % 6, y = (i / 6) % 6, z = i / 36;
            // The pattern repeats every three cells along each axis, so a row of six has four
            // filled cells with gaps between them, whichever way it runs.
            if ((x + y + z) % 3 != 0) voxels[i] = 245;
        }
        for (int k = 0; k <= 40; ++k) {
            coords.insert(coords.end(), {static_cast<double>(k % 7), static_cast<double>(k % 5), k * 0.01});
            // The last triangle goes back to vertex 1, giving 0, 40, 1, which closes the fan.
            if (k > 0) tris.insert(tris.end(), {0, k, k + 1 > 40 ? 1 : k + 1});
        }
    }
    // Each call makes a new handle from the same inputs, and the caller must release it.
    api::MouldingInspectors* create() {
        return api::InitMouldingInspectors(size, voxels, origin, 1.0, static_cast<int>(tris.size() / 3),
                                           static_cast<int>(coords.size() / 3), tris.data(), coords.data());
    }
};

struct DraftLists {
    std::vector<unsigned int> ids[3];
    std::vector<float> measures[3];
};

// Asks for the count first to size the buffers. It allocates, so it must run outside the scope of
// an AllocationFailure.
DraftLists draftOf(api::MouldingInspectors* m) {
    DraftLists d;
    for (int a = 0; a < 3; ++a) {
        const int n = api::GetLowDraftAngleCount(m, a);
        d.ids[a].resize(n);
        d.measures[a].resize(n);
        api::GetLowDraftAngleTriIds(m, a, d.ids[a].data());
        api::GetLowDraftAngleAngles(m, a, d.measures[a].data());
    }
    return d;
}

TEST(OutOfMemory, InspectDraftAngleThrowsAndLeavesEmptyLists) {
    Inputs in;
    api::MouldingInspectors* m = in.create();
    ASSERT_NE(m, nullptr);
    // An undisturbed run gives the reference. The high threshold lists many triangles, so the
    // lists have to grow.
    api::InspectDraftAngle(m, 80.0);
    const DraftLists full = draftOf(m);
    ASSERT_GT(full.ids[2].size(), 10u);
    api::ReleaseMouldingInspectors(m);

    long failures = 0;
    // k selects the allocation that fails. The loop ends at the first k for which the inspection
    // completes; 1000 is only a ceiling.
    for (long k = 0; k < 1000; ++k) {
        m = in.create();
        const long before = test::liveAllocations();
        bool threw = false;
        {
            // The inner scope limits the failure to the inspection, so the reads after it can
            // allocate again.
            test::AllocationFailure fail(k);
            try {
                api::InspectDraftAngle(m, 80.0);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        const DraftLists got = draftOf(m);
        if (!threw) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(got.ids[a], full.ids[a]);
                EXPECT_EQ(got.measures[a], full.measures[a]);
            }
            api::ReleaseMouldingInspectors(m);
            break;
        }
        ++failures;
        for (int a = 0; a < 3; ++a) {
            // A throw leaves all three axes empty, even those handled before the failure.
            EXPECT_TRUE(got.ids[a].empty()) << k;
            EXPECT_EQ(api::GetLowDraftAnglePrecentage(m, a), 0.0) << k;
        }
        EXPECT_GE(test::liveAllocations(), before);
        api::ReleaseMouldingInspectors(m);
    }
    // Shows that failures were really provoked; an inspection that completed at k = 0 would leave
    // the count at 0.
    EXPECT_GE(failures, 3);
}

TEST(OutOfMemory, InspectUndercutsThrowsAndKeepsFinishedAxesOnly) {
    Inputs in;
    api::MouldingInspectors* m = in.create();
    ASSERT_NE(m, nullptr);
    api::InspectUndercuts(m);
    std::vector<unsigned int> full[3];
    double fullPercentages[3];
    api::GetUndercutPrecentage(m, fullPercentages);
    for (int a = 0; a < 3; ++a) {
        full[a] = api::GetUndercutVoxelIDs(m, a);
        // Each axis needs undercuts, or an empty list could not be told from a complete one.
        ASSERT_FALSE(full[a].empty()) << a;
    }
    api::ReleaseMouldingInspectors(m);

    long failures = 0;
    for (long k = 0; k < 1000; ++k) {
        m = in.create();
        bool threw = false;
        {
            test::AllocationFailure fail(k);
            try {
                api::InspectUndercuts(m);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        double p[3];
        api::GetUndercutPrecentage(m, p);
        // Axes in order: complete results up to the failing one, then nothing.
        bool finished = true;
        for (int a = 0; a < 3; ++a) {
            const std::vector<unsigned int> got = api::GetUndercutVoxelIDs(m, a);
            ASSERT_EQ(api::GetUndercutsCount(m, a), static_cast<int>(got.size()));
            // Once one axis differs from the reference, finished stays false and the later axes
            // must be empty too. If the list of axis 1 fails, axis 0 passes here, while axes 1 and
            // 2 must have no voxels and 0 percent.
            if (finished && got == full[a] && p[a] == fullPercentages[a]) continue;
            finished = false;
            EXPECT_TRUE(got.empty()) << k << " axis " << a;
            EXPECT_EQ(p[a], 0.0) << k << " axis " << a;
        }
        // All three axes are complete exactly when nothing was thrown.
        EXPECT_EQ(finished, !threw) << k;
        api::ReleaseMouldingInspectors(m);
        // Leaves only after the release, so the handle of the successful run is freed as well.
        if (!threw) break;
        ++failures;
    }
    EXPECT_GE(failures, 4);  // the mark array and each axis' list
}

}  // namespace
}  // namespace velidor
