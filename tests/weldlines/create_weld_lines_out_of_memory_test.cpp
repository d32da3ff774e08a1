// CreateWeldLines out of memory at every allocation in turn: null, weldCount
// untouched, nothing leaked.
#include <gtest/gtest.h>

#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/failing_allocator.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

TEST(OutOfMemory, CreateWeldLinesReturnsNullAndLeavesWeldCount) {
    // A solid 6 x 6 x 6 grid whose values rise towards x = 3: the plane x = 3
    // (and what the row wrap adds) is a weld line long enough for both lists to grow.
    const int n = 6;
    std::vector<unsigned char> voxels(n * n * n, 255);
    std::vector<float> values(voxels.size());
    std::vector<unsigned int> ids(voxels.size()), index(voxels.size());
    for (int i = 0; i < n * n * n; ++i) {
        const int x = i % n;
        values[i] = static_cast<float>(x <= 3 ? x : 6 - x);
        ids[i] = index[i] = static_cast<unsigned int>(i);
    }
    unsigned int expected = 0;
    VoxelMeshWeldLines* reference = api::CreateWeldLines(voxels.data(), n, n, n, n * n * n, ids.data(),
                                                         values.data(), index.data(), expected);
    ASSERT_NE(reference, nullptr);
    ASSERT_GE(expected, 16u);
    api::ReleseWeldLines(reference);

    long failures = 0;
    for (long k = 0; k < 1000; ++k) {
        const long before = test::liveAllocations();
        unsigned int weldCount = 77;
        VoxelMeshWeldLines* w = nullptr;
        bool triggered = false;
        {
            test::AllocationFailure fail(k);
            w = api::CreateWeldLines(voxels.data(), n, n, n, n * n * n, ids.data(), values.data(), index.data(),
                                     weldCount);
            triggered = fail.triggered();
        }
        if (triggered) {
            ++failures;
            EXPECT_EQ(w, nullptr) << k;
            EXPECT_EQ(weldCount, 77u) << k;
            EXPECT_EQ(test::liveAllocations(), before) << "leak after failing allocation " << k;
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(weldCount, expected);
        api::ReleseWeldLines(w);
        EXPECT_EQ(test::liveAllocations(), before);
        break;
    }
    EXPECT_GE(failures, 3);  // the handle and the first growth of each list
}

}  // namespace
}  // namespace velidor
