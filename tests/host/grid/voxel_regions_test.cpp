#include "grid/voxel_regions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace velidor::host::test {
namespace {

// Two-bit marks group voxels as byte marks do: the same sets in the same order, every marked voxel left
// at 2 and the others as they were, on a grid whose voxel count is no multiple of the 32 marks a word.
TEST(VoxelRegions, TwoBitMarksGroupAsBytes) {
    GridPlan g;
    g.gridX = 13;
    g.gridY = 7;
    g.gridZ = 5;
    std::vector<std::uint8_t> bytes(g.voxelCount(), 0);
    VoxelMarks packed(g.voxelCount());
    ASSERT_EQ(packed.size(), bytes.size());
    for (std::size_t id = 0; id < bytes.size(); ++id) {
        // Slabs and a diagonal, touching across edges and corners only in places.
        const std::array<std::size_t, 3> c = g.coordinates(id);
        const unsigned mark = (c[0] % 4 == 0 && c[1] < 5) || (c[0] == c[1] && c[2] == 3) ? 1 : 0;
        bytes[id] = static_cast<std::uint8_t>(mark);
        packed.set(id, mark);
    }
    packed.set(bytes.size() - 1, 3);  // a neighbour's bits stay as they were
    packed.set(bytes.size() - 1, 0);
    std::vector<std::vector<std::size_t>> fromBytes, fromPacked;
    forEachRegion(g, bytes, [&](const std::vector<std::size_t>& region) { fromBytes.push_back(region); });
    forEachRegion(g, packed, [&](const std::vector<std::size_t>& region) { fromPacked.push_back(region); });
    EXPECT_GT(fromBytes.size(), 2u);
    EXPECT_EQ(fromPacked, fromBytes);
    for (std::size_t id = 0; id < bytes.size(); ++id) EXPECT_EQ(packed.get(id), bytes[id]) << id;
}

}  // namespace
}  // namespace velidor::host::test
