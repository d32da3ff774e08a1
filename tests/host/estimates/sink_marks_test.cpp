#include "estimates/sink_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <functional>
#include <limits>
#include <vector>

#include "part_fixtures.h"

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

// The transform over the grid and over a region's own box against the plain
// search of every outside voxel, on a plate with a boss, a rib and a hole at two
// voxel sizes: the whole part, a voxel deep inside whose box must grow (no reach
// given), and voxels at the grid's border.
TEST(SinkMarks, OutsideDistancesEqualThePlainNearestOutsideVoxel) {
    CellShape shape(10, 6, 5, 1.0);
    shape.box(0, 0, 0, 10, 6, 2).box(6, 1, 2, 9, 4, 5).box(2, 0, 2, 3, 6, 5).box(4, 2, 0, 5, 3, 2, false);
    for (const double voxel : {0.3, 0.45}) {
        const VoxelPart part = voxelizeFixture(shape.mesh(), voxel).part;
        const GridPlan& g = part.grid;
        std::vector<std::size_t> outside, inside, border;
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            (part.voxels[id] == kOutsideByte ? outside : inside).push_back(id);
            const std::array<std::size_t, 3> c = g.coordinates(id);
            if (c[0] == 0 || c[1] == 0 || c[2] == 0) border.push_back(id);
        }
        ASSERT_GT(inside.size(), 1000u);
        auto plain = [&](std::size_t id) {
            const std::array<std::size_t, 3> c = g.coordinates(id);
            double least = std::numeric_limits<double>::infinity();
            for (const std::size_t o : outside) {
                const std::array<std::size_t, 3> p = g.coordinates(o);
                double d2 = 0.0;
                for (std::size_t k = 0; k < 3; ++k) {
                    const double d = static_cast<double>(c[k]) - static_cast<double>(p[k]);
                    d2 += d * d;
                }
                least = std::min(least, d2);
            }
            return static_cast<float>(least);
        };
        const std::vector<float> whole = outsideDistances2(part);
        std::size_t deepest = inside.front();
        for (const std::size_t id : inside) {
            ASSERT_EQ(whole[id], plain(id)) << voxel << " mm, voxel " << id;
            if (whole[id] > whole[deepest]) deepest = id;
        }
        EXPECT_GE(whole[deepest], 9.0f) << voxel;
        for (const std::vector<std::size_t>& ids : {inside, std::vector<std::size_t>{deepest}, border}) {
            const std::vector<float> own = outsideDistances2Of(part, ids, 0.0);
            ASSERT_EQ(own.size(), ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(own[i], whole[ids[i]]) << voxel << " mm, voxel " << ids[i];
        }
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

// The block of 4 mm (voxels 1 to 16 of 0.25 mm) reads 4 mm in `thick` of its voxels, 0 elsewhere; its deepest
// grid ball is 2 x (8 - 0.5) x 0.25 = 3.75 mm. A region counts from 8 voxels on, thicker than the wall times
// 1 + f^2 / 4, and only when its ball passes that limit by more than half a voxel.
TEST(SinkRisks, TheLimitItsMarginAndTheSmallestRegion) {
    const VoxelPart part = voxelPart(20, 20, 20, [](double x, double y, double z) {
        return x > 0.25 && x < 4.25 && y > 0.25 && y < 4.25 && z > 0.25 && z < 4.25;
    });
    auto middle = [](int x, int y, int z) { return x >= 8 && x <= 9 && y >= 8 && y <= 9 && z >= 8 && z <= 9; };
    struct Case {
        const char* what;
        double wall, rib;
        std::function<bool(int, int, int)> thick;
        std::size_t risks;
    } cases[] = {
        {"a ball past the limit and its margin", 3.6, 0.0, [](int, int, int) { return true; }, 1},
        {"a ball exactly at the limit plus half a voxel", 3.625, 0.0, [](int, int, int) { return true; }, 0},
        {"a limit of 1 + f^2 / 4 of the wall", 3.3, 0.5, [](int, int, int) { return true; }, 1},
        {"a region of 8 voxels", 2.0, 0.6, middle, 1},
        {"a region of 7 voxels", 2.0, 0.6, [&](int x, int y, int z) { return middle(x, y, z) && !(x == 8 && y == 8 && z == 8); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> thickness(part.voxels.size(), 0.0f);
        int marked = 0;
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            const std::array<std::size_t, 3> p = part.grid.coordinates(id);
            if (part.voxels[id] != kOutsideByte && c.thick(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]))) {
                thickness[id] = 4.0f;
                ++marked;
            }
        }
        int corners = -1;
        const std::vector<SinkRisk> risks = findSinkRisks(part, PartMesh{}, thickness, c.wall, c.rib, corners);
        ASSERT_EQ(risks.size(), c.risks);
        EXPECT_EQ(corners, 0);
        for (const SinkRisk& r : risks) {
            EXPECT_EQ(r.voxels, marked);
            EXPECT_EQ(r.kind, "thick section");
            EXPECT_DOUBLE_EQ(r.deepestBallMm, 3.75);
        }
    }
}

// A rib's root, where three walls meet: a thick section once its deepest ball is 1.5 x the wall, exactly at
// that too; a rib root below it.
TEST(SinkRisks, RibRootFromOneAndAHalfWallsAThickSection) {
    const VoxelPart part = voxelPart(68, 34, 68, [](double x, double y, double z) {
        return y > 0.25 && y < 8.25 && x > 0.25 && x < 16.25 && z > 0.25 && (z < 2.25 || (x > 7.65 && x < 8.85 && z < 10.25));
    });
    std::vector<float> thickness(part.voxels.size(), 0.0f);
    std::vector<std::size_t> root;
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        const std::array<std::size_t, 3> p = part.grid.coordinates(id);
        if (part.voxels[id] != kOutsideByte && p[0] >= 28 && p[0] <= 37 && p[2] <= 8 && p[1] >= 12 && p[1] <= 20) {
            thickness[id] = 3.0f;
            root.push_back(id);
        }
    }
    const double ball = deepestBall(part, PartMesh{}, root, outsideDistances2(part)).diameterMm;
    // The wall whose 1.5 times is the ball exactly.
    double exact = ball / 1.5;
    while (1.5 * exact > ball) exact = std::nextafter(exact, 0.0);
    while (1.5 * exact < ball) exact = std::nextafter(exact, 10.0);
    ASSERT_EQ(1.5 * exact, ball);
    struct Case {
        double wall;
        const char* kind;
    } cases[] = {{exact, "thick section"}, {ball / 1.6, "thick section"}, {ball / 1.4, "rib root"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        int corners = -1;
        const std::vector<SinkRisk> risks = findSinkRisks(part, PartMesh{}, thickness, c.wall, 0.0, corners);
        ASSERT_EQ(risks.size(), 1u);
        EXPECT_EQ(risks[0].wallsMeeting, 3);
        EXPECT_EQ(risks[0].kind, c.kind);
        EXPECT_EQ(risks[0].deepestBallMm, ball);
    }
}

// The squared distance to the outside inside a box: straight across its nearest face, in voxel edges, on
// a grid whose squared diagonal fits a float's whole numbers (worked in floats) and a longer one (in doubles).
TEST(SinkRisks, OutsideDistancesInABoxOnShortAndLongGrids) {
    for (const int length : {300, 4300}) {
        SCOPED_TRACE(length);
        VoxelPart part;
        GridPlan& g = part.grid;
        g.gridX = length;
        g.gridY = 11;
        g.gridZ = 9;
        g.voxelSize = 0.5;
        part.voxels.assign(g.voxelCount(), kOutsideByte);
        const std::array<int, 3> lo = {3, 2, 2}, hi = {length - 5, 8, 6};  // inclusive
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            const std::array<std::size_t, 3> c = g.coordinates(id);
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside && static_cast<int>(c[static_cast<std::size_t>(k)]) >= lo[static_cast<std::size_t>(k)] &&
                         static_cast<int>(c[static_cast<std::size_t>(k)]) <= hi[static_cast<std::size_t>(k)];
            if (inside) part.voxels[id] = kInteriorByte;
        }
        const std::vector<float> d2 = outsideDistances2(part);
        ASSERT_EQ(d2.size(), part.voxels.size());
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            if (part.voxels[id] == kOutsideByte) {
                ASSERT_EQ(d2[id], 0.0f) << id;
                continue;
            }
            const std::array<std::size_t, 3> c = g.coordinates(id);
            int nearest = length;
            for (int k = 0; k < 3; ++k) {
                const int v = static_cast<int>(c[static_cast<std::size_t>(k)]);
                nearest = std::min({nearest, v - lo[static_cast<std::size_t>(k)] + 1, hi[static_cast<std::size_t>(k)] - v + 1});
            }
            ASSERT_EQ(d2[id], static_cast<float>(nearest * nearest)) << id;
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
