#include <gtest/gtest.h>

#include <vector>

#include "grid/grid_bodies.h"
#include "part_fixtures.h"

namespace velidor::host::test {
namespace {

PartMesh twoBoxes() {
    const double lo1[3] = {0, 0, 0}, hi1[3] = {4, 3, 2}, lo2[3] = {6, 0, 0}, hi2[3] = {8, 2, 2};
    PartMesh a = boxMesh(lo1, hi1);
    const PartMesh b = boxMesh(lo2, hi2);
    const int offset = a.vertexCount();
    a.coords.insert(a.coords.end(), b.coords.begin(), b.coords.end());
    for (const int v : b.triangles) a.triangles.push_back(v + offset);
    return a;
}

// Every part voxel in id order, then every other one: a whole fill and a partial one.
std::vector<std::vector<unsigned int>> reachedSets(const VoxelPart& part) {
    std::vector<unsigned int> all;
    for (std::size_t id = 0; id < part.voxels.size(); ++id)
        if (part.voxels[id] != kOutsideByte) all.push_back(static_cast<unsigned int>(id));
    std::vector<unsigned int> half;
    for (std::size_t k = 0; k < all.size(); k += 2) half.push_back(all[k]);
    return {all, half, {}};
}

void expectSameBodies(const std::vector<Body>& got, const std::vector<Body>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t b = 0; b < got.size(); ++b) {
        EXPECT_EQ(got[b].voxels, want[b].voxels);
        EXPECT_EQ(got[b].voxelsReached, want[b].voxelsReached);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(got[b].extent.lo[a], want[b].extent.lo[a]);
            EXPECT_EQ(got[b].extent.hi[a], want[b].extent.hi[a]);
        }
    }
}

// The bodies kept on the grid after the first fill give, for later fills, what
// a walk over the whole grid gives: for one body and for two, at two voxel sizes.
TEST(GridBodies, LaterFillsEqualAWalkOverTheGrid) {
    const double lo[3] = {0, 0, 0}, hi[3] = {5, 3, 2};
    const struct {
        PartMesh mesh;
        std::size_t bodies;
    } parts[] = {{boxMesh(lo, hi), 1}, {twoBoxes(), 2}};
    for (const auto& p : parts) {
        for (const double voxel : {0.25, 0.4}) {
            SCOPED_TRACE(voxel);
            Grid grid;
            grid.part = voxelizeFixture(p.mesh, voxel).part;
            for (int round = 0; round < 2; ++round)
                for (const std::vector<unsigned int>& reached : reachedSets(grid.part))
                    expectSameBodies(bodiesReached(grid, reached), findBodies(grid.part, reached));
            ASSERT_EQ(grid.bodies.size(), p.bodies);
            for (const Body& b : grid.bodies) EXPECT_EQ(b.voxelsReached, 0);
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
