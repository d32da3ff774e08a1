#include "estimates/sink_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace velidor::host::test {
namespace {

// A grid of 0.25 mm voxels from the origin, part where solid(x, y, z) says so (in mm, voxel centres).
VoxelPart voxelPart(int nx, int ny, int nz, const std::function<bool(double, double, double)>& solid) {
    VoxelPart part;
    GridPlan& g = part.grid;
    g.gridX = nx;
    g.gridY = ny;
    g.gridZ = nz;
    g.voxelSize = 0.25;
    part.voxels.assign(g.voxelCount(), kOutsideByte);
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        const std::array<double, 3> c = g.centre(id);
        if (solid(c[0], c[1], c[2])) {
            part.voxels[id] = kInteriorByte;
            ++part.partVoxelCount;
        }
    }
    return part;
}

// Walls of 2 mm along y, in a grid with a free voxel all round (the part from 0.25 mm on).
TEST(SinkMarks, WallsMeetingCountsTheWallsAlongAnEdge) {
    struct Case {
        const char* what;
        std::function<bool(double, double, double)> solid;
        std::array<double, 3> at;
        int walls;
    } cases[] = {
        {"a plate's middle", [](double x, double, double z) { return x > 0.25 && x < 16.25 && z > 0.25 && z < 2.25; },
         {8.25, 4.0, 1.25}, 2},
        {"an L's corner", [](double x, double, double z) {
             return x > 0.25 && z > 0.25 && ((z < 2.25 && x < 16.25) || (x < 2.25 && z < 16.25));
         }, {1.5, 4.0, 1.5}, 2},
        {"a rib's root", [](double x, double, double z) {
             return x > 0.25 && x < 16.25 && z > 0.25 && (z < 2.25 || (x > 7.65 && x < 8.85 && z < 10.25));
         }, {8.25, 4.0, 1.6}, 3},
    };
    for (const Case& c : cases) {
        const VoxelPart part = voxelPart(68, 34, 68, [&](double x, double y, double z) {
            return y > 0.25 && y < 8.25 && c.solid(x, y, z);
        });
        EXPECT_EQ(wallsMeeting(part, c.at, 3.3), c.walls) << c.what;
    }
}

// Without a mesh the deepest ball is the grid's: a block's middle, to within a voxel.
TEST(SinkMarks, DeepestBallOnTheGrid) {
    const VoxelPart part = voxelPart(20, 20, 20, [](double x, double y, double z) {
        return x > 0.25 && x < 4.25 && y > 0.25 && y < 4.25 && z > 0.25 && z < 4.25;
    });
    std::vector<std::size_t> region;
    for (std::size_t id = 0; id < part.voxels.size(); ++id)
        if (part.voxels[id] != kOutsideByte) region.push_back(id);
    const InscribedBall ball = deepestBall(part, PartMesh{}, region, outsideDistances2(part));
    EXPECT_NEAR(ball.diameterMm, 4.0, 0.25);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ball.centre[static_cast<std::size_t>(k)], 2.25, 0.25);
}

// A thick section: its voxel count, thickest voxel and deepest ball; the wall it is judged against.
TEST(SinkRisks, ThickSectionKeepsItsThickestVoxel) {
    for (const std::array<int, 3> thickest : {std::array<int, 3>{4, 4, 5}, std::array<int, 3>{2, 5, 5}}) {
        const VoxelPart part = voxelPart(20, 20, 20, [](double x, double y, double z) {
            return x > 0.25 && x < 4.25 && y > 0.25 && y < 4.25 && z > 0.25 && z < 4.25;
        });
        std::vector<float> thickness(part.voxels.size(), 0.0f);
        for (std::size_t id = 0; id < part.voxels.size(); ++id)
            if (part.voxels[id] != kOutsideByte) thickness[id] = 4.0f;
        const std::size_t top = part.grid.id(thickest[0], thickest[1], thickest[2]);
        thickness[top] = 4.2f;
        int corners = -1;
        const std::vector<SinkRisk> risks = findSinkRisks(part, PartMesh{}, thickness, 2.0, 0.6, corners);
        ASSERT_EQ(risks.size(), 1u);
        EXPECT_EQ(corners, 0);
        EXPECT_EQ(risks[0].kind, "thick section");
        EXPECT_EQ(risks[0].voxels, part.partVoxelCount);
        EXPECT_EQ(risks[0].maxThicknessMm, 4.2f);
        EXPECT_EQ(risks[0].position, part.grid.centre(top));
        EXPECT_EQ(risks[0].wallMm, 2.0);
        EXPECT_NEAR(risks[0].deepestBallMm, 4.0, 0.25);
    }
}

}  // namespace
}  // namespace velidor::host::test
