#include "fill/weld_regions.h"

#include <gtest/gtest.h>

namespace velidor::host::test {
namespace {

// Two clusters of raw weld voxels on a 12^3 grid, the smaller one's voxels listed first: the regions come
// largest first, each with the highest score of its voxels (not the last one visited).
TEST(WeldRegions, LargestFirstEachWithItsHighestScore) {
    VoxelPart part;
    part.grid.gridX = part.grid.gridY = part.grid.gridZ = 12;
    part.grid.voxelSize = 0.5;
    part.voxels.assign(part.grid.voxelCount(), kSurfaceByte);
    WeldLines weld;
    auto add = [&](int x, int y, int z, float score) {
        weld.ids.push_back(static_cast<unsigned int>(part.grid.id(x, y, z)));
        weld.scores.push_back(score);
    };
    // Small: three voxels in a diagonal run (26-connected only), its best voxel the first met.
    add(1, 1, 1, 0.9f);
    add(2, 2, 2, 0.2f);
    add(3, 3, 3, 0.1f);
    // Large: five voxels in a row far away, its best in the middle.
    add(8, 8, 8, 0.3f);
    add(9, 8, 8, 0.4f);
    add(10, 8, 8, 0.7f);
    add(8, 9, 8, 0.5f);
    add(8, 10, 8, 0.6f);
    findWeldRegions(part, weld);
    ASSERT_EQ(weld.regions.size(), 2u);
    EXPECT_EQ(weld.regions[0].voxelCount, 5);
    EXPECT_FLOAT_EQ(weld.regions[0].maxScore, 0.7f);
    EXPECT_EQ(weld.regions[1].voxelCount, 3);
    EXPECT_FLOAT_EQ(weld.regions[1].maxScore, 0.9f);
}

}  // namespace
}  // namespace velidor::host::test
