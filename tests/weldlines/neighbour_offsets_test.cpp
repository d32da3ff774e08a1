#include "weldlines/neighbour_offsets.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velidor {
namespace {

TEST(NeighbourOffsets, FollowTheStencilOrderAndShrinkInNarrowGrids) {
    std::int64_t offsets[26];
    ASSERT_EQ(buildNeighbourOffsets(10, 200, offsets), 26);
    EXPECT_EQ(offsets[0], -211);
    EXPECT_EQ(offsets[1], -210);
    EXPECT_EQ(offsets[3], -201);
    EXPECT_EQ(offsets[12], -1);
    EXPECT_EQ(offsets[13], 1);
    EXPECT_EQ(offsets[25], 211);
    // 2 wide along x: dx = +1, dy = -1 and dx = -1, dy = 0 meet; the list keeps both.
    ASSERT_EQ(buildNeighbourOffsets(2, 6, offsets), 26);
    EXPECT_EQ(offsets[2], offsets[3]);  // -6 - 2 + 1 == -6 + 0 - 1
    // 1 wide along x: dy = -dx in the middle layer gives 0 three times.
    EXPECT_EQ(buildNeighbourOffsets(1, 5, offsets), 24);
    // 1 x 1 columns: every dx + dy + dz = 0 is the centre.
    EXPECT_EQ(buildNeighbourOffsets(1, 1, offsets), 20);
    for (int k = 0; k < 20; ++k) EXPECT_NE(offsets[k], 0);
}

}  // namespace
}  // namespace velidor
