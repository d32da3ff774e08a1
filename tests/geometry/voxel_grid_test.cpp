/*
 * Checks voxel id decoding and the grid size calculation with its 32-bit limit.
 */
#include <gtest/gtest.h>

#include "geometry/voxel_grid.h"

namespace velidor {
namespace {

TEST(VoxelId, DecodesTheWorkedExampleAndTheGridCorners) {
    // gridX 10, gridY 20, gridZ 30.
    struct Case {
        std::uint32_t id, x, y, z;
    } cases[] = {{1234, 4, 3, 6}, {0, 0, 0, 0}, {5999, 9, 19, 29}};
    for (const Case& c : cases) {
        // 200 is the layer size, 10 * 20; recombining the triplet below must return the id.
        const VoxelTriplet t = decodeVoxelId(c.id, 10, 200);
        EXPECT_EQ(t.x, c.x) << c.id;
        EXPECT_EQ(t.y, c.y) << c.id;
        EXPECT_EQ(t.z, c.z) << c.id;
        EXPECT_EQ(t.x + 10 * t.y + 200 * t.z, c.id);
    }
}

TEST(VoxelId, CheckedCountRejectsNegativeAndOverflowingGrids) {
    // -1 marks a refused grid. 1290 cubed is 2146689000 and fits under 2147483647, while 1291
    // cubed does not. A zero side gives 0 even if the other two would overflow.
    struct Case {
        int x, y, z;
        std::int32_t expected;
    } cases[] = {
        {10, 20, 30, 6000},        {0, 5, 5, 0},          {-1, 5, 5, -1},           {5, -1, 5, -1},
        {5, 5, -1, -1},            {65536, 65536, 1, -1}, {1291, 1291, 1291, -1}, {1290, 1290, 1290, 2146689000},   {46340, 46340, 1, 2147395600},
        {2147483647, 1, 1, 2147483647}, {0, 2147483647, 2147483647, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkedVoxelCount(c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
}

}  // namespace
}  // namespace velidor
