/*
 * Checks that RunThickness holds the source thickness at the positions that FillRuns gives for its
 * stored runs.
 */
#include "strip/run_thickness.h"

#include <gtest/gtest.h>

#include <vector>

namespace velidor {
namespace {

TEST(RunThickness, CopiesEveryVoxelOfTheStoredRunsUpToThePartialLastOne) {
    // 70 voxels: part at 5 (run 0) and 66 (run 4, partial); runs 1 to 3 have none.
    std::vector<unsigned char> voxels(70, 0);
    voxels[5] = 240;
    voxels[66] = 255;
    std::vector<float> thickness(voxels.size());
    // Every value is distinct and above zero, so an entry taken from another voxel or left at zero
    // can't match; voxel 5 gets 5.5.
    for (std::size_t i = 0; i < thickness.size(); ++i) thickness[i] = 0.5f + static_cast<float>(i);
    const FillRuns runs(voxels.size(), voxels.data());
    const RunThickness copy(runs, voxels.size(), thickness.data());
    for (std::size_t i : {0u, 5u, 15u, 64u, 66u, 69u})
        EXPECT_EQ(copy.at(runs.base(i >> FillRuns::kRunShift) + i), thickness[i]) << i;
}

}  // namespace
}  // namespace velidor
