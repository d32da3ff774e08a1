#include "strip/fill_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace velidor {
namespace {

TEST(FillRuns, StoresOnlyRunsWithPartVoxelsWithoutAliasing) {
    // 60 voxels: part at 3 (run 0) and 40..49 (runs 2 and 3, the last one partial); run 1 has none.
    std::vector<unsigned char> voxels(60, 0);
    voxels[3] = 240;
    for (int i = 40; i < 50; ++i) voxels[static_cast<std::size_t>(i)] = 255;
    voxels[20] = 239;  // just below the part bytes
    FillRuns runs(voxels.size(), voxels.data());
    EXPECT_EQ(runs.storedRuns(), 4u);  // the zero run and three part runs
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] >= 240) runs[i] = VoxelFill{static_cast<float>(i), 2.0f * static_cast<float>(i), 1.0f};
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        const VoxelFill& v = runs[i];
        const float expected = voxels[i] >= 240 ? static_cast<float>(i) : 0.0f;
        EXPECT_EQ(v.fillDistance, expected) << i;
        EXPECT_EQ(v.fillCost, 2.0f * expected) << i;
        EXPECT_EQ(v.flowResistance, voxels[i] >= 240 ? 1.0f : 0.0f) << i;
    }
}

TEST(FillRuns, EmptyGridHasOnlyTheZeroRun) {
    FillRuns runs(0, nullptr);
    EXPECT_EQ(runs.storedRuns(), 1u);
    EXPECT_EQ(runs[0].fillCost, 0.0f);
}

}  // namespace
}  // namespace velidor
