#include "fill/meeting_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace velidor::host::test {
namespace {

using Direction = std::array<double, 3>;

Direction unit(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n};
}

// Two plane fronts across a grid of voxel edge h, part where solid(x, y, z) holds (voxel coordinates):
// one travelling along `first` from x = 0, one along `second` from the grid's far end in x. The fill cost
// of every grid voxel is the earlier of the two arrivals, so a front's way back never leaves the grid's
// costs at the part's faces.
struct TwoFronts {
    VoxelPart part;
    FillResult fill;
    TwoFronts(int nx, int ny, int nz, double h, const std::function<bool(int, int, int)>& solid, const Direction& first,
              const Direction& second) {
        GridPlan& g = part.grid;
        g.gridX = nx;
        g.gridY = ny;
        g.gridZ = nz;
        g.voxelSize = h;
        part.voxels.assign(g.voxelCount(), kOutsideByte);
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            const std::array<std::size_t, 3> c = g.coordinates(id);
            if (solid(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]))) part.voxels[id] = 1;
        }
        classifySurface(part.voxels, nx, ny, nz);
        for (std::size_t id = 0; id < part.voxels.size(); ++id) {
            const std::array<std::size_t, 3> c = g.coordinates(id);
            const double p[3] = {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])};
            const double a = p[0] * first[0] + p[1] * first[1] + p[2] * first[2];
            const double b = (p[0] - (nx - 1)) * second[0] + p[1] * second[1] + p[2] * second[2];
            fill.order.push_back(static_cast<unsigned int>(id));
            fill.cost.push_back(static_cast<float>(std::min(a, b)));
        }
    }
};

// A block of 16 x 8 x 6 voxels with four free voxels all round.
bool block(int x, int y, int z) { return x >= 4 && x < 20 && y >= 4 && y < 12 && z >= 4 && z < 10; }

// Fronts meeting at the angles the grid's steps give: from 75 degrees on a line, from 135 on a weld line
// (135 itself one), and only surface voxels on it; at two voxel sizes.
TEST(MeetingLines, TheAngleTheFrontsMeetAtSetsTheKind) {
    struct Case {
        const char* what;
        Direction first, second;
        bool line, weld;
        double angle;
    } cases[] = {
        {"head on", unit(1, 0, 0), unit(-1, 0, 0), true, true, 180.0},
        {"at the weld angle", unit(1, 0, 0), unit(-1, 1, 0), true, true, 135.0},
        {"at 125 degrees", unit(1, 0, 0), unit(-1, 1, 1), true, false, 125.26},
        {"at right angles", unit(1, 1, 0), unit(-1, 1, 0), true, false, 90.0},
        {"at 70.5 degrees, alongside", unit(1, 1, 1), unit(-1, 1, 1), false, false, 0.0},
    };
    for (const double h : {0.3, 0.22})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(h));
            const TwoFronts fronts(24, 16, 14, h, block, c.first, c.second);
            WeldLines weld;
            findMeetingLines(fronts.part, fronts.fill, 4 * h, weld);
            if (!c.line) {
                EXPECT_TRUE(weld.lines.empty()) << weld.lines.size() << " line(s), the first at "
                                                << weld.lines.front().meetingAngle;
                continue;
            }
            ASSERT_FALSE(weld.lines.empty());
            const WeldLine& longest = weld.lines.front();
            EXPECT_EQ(longest.weld, c.weld);
            EXPECT_NEAR(longest.meetingAngle, c.angle, 0.05);
            for (const WeldLine& line : weld.lines) {
                EXPECT_EQ(line.weld, line.meetingAngle >= kWeldAngleDegrees);
                for (const unsigned int id : line.ids) EXPECT_EQ(fronts.part.voxels[id], kSurfaceByte);
            }
        }
}

// Head on in a block of 16 x 8 x 6 voxels: the line runs round the section where the fronts meet, on
// the surface voxels of the two layers there (2 x 24), not through the block's inside.
TEST(MeetingLines, HeadOnARingOfSurfaceVoxels) {
    for (const double h : {0.3, 0.22}) {
        const TwoFronts fronts(24, 16, 14, h, block, unit(1, 0, 0), unit(-1, 0, 0));
        WeldLines weld;
        findMeetingLines(fronts.part, fronts.fill, 4 * h, weld);
        ASSERT_EQ(weld.lines.size(), 1u) << h;
        EXPECT_EQ(weld.lines[0].voxelCount, 48) << h;
        EXPECT_NEAR(weld.lines[0].length, 28 * h, 2 * h) << h;
    }
}

// A line is reported from the longer of four voxel edges and half the nominal wall on, and the lines
// come longest first: two blocks whose sections differ, head on, with a wall each side of the rings'
// lengths (about 28 and 16 voxel edges).
TEST(MeetingLines, ShortestLineAndLongestFirst) {
    EXPECT_DOUBLE_EQ(minLineLength(0.3, 1.0), 1.2);
    EXPECT_DOUBLE_EQ(minLineLength(0.3, 4.0), 2.0);
    const auto twoBlocks = [](int x, int y, int z) {
        return x >= 4 && x < 20 && z >= 4 && ((y >= 4 && y < 12 && z < 10) || (y >= 15 && y < 19 && z < 8));
    };
    struct Case {
        double wallEdges;
        std::size_t lines;
    } cases[] = {{2, 2}, {40, 1}, {70, 0}};
    for (const double h : {0.3, 0.22})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.wallEdges) + " edges at " + std::to_string(h));
            const TwoFronts fronts(24, 23, 14, h, twoBlocks, unit(1, 0, 0), unit(-1, 0, 0));
            WeldLines weld;
            findMeetingLines(fronts.part, fronts.fill, c.wallEdges * h, weld);
            ASSERT_EQ(weld.lines.size(), c.lines);
            for (const WeldLine& line : weld.lines) EXPECT_GE(line.length, minLineLength(h, c.wallEdges * h) - 1e-9);
            if (c.lines == 2) {
                EXPECT_GT(weld.lines[0].length, weld.lines[1].length);
                EXPECT_EQ(weld.lines[0].voxelCount, 48);
            }
        }
}

// The directions of arrival are the same traced in ascending order through the window of costs as out
// of order through the fill positions, and each is kept in floats, as the lines' angles were measured.
TEST(MeetingLines, DirectionsTheSameInAnyOrderOfVisit) {
    for (const double h : {0.3, 0.22}) {
        SCOPED_TRACE(h);
        const TwoFronts fronts(24, 16, 14, h, block, unit(1, 0.3, 0.2), unit(-1, 0.5, 0));
        const GridPlan& g = fronts.part.grid;
        std::vector<unsigned int> position(g.voxelCount(), static_cast<unsigned int>(fronts.fill.order.size()));
        for (std::size_t k = 0; k < fronts.fill.order.size(); ++k) position[fronts.fill.order[k]] = static_cast<unsigned int>(k);
        ArrivalDirections ascending(g, position, fronts.fill.cost, 6 * h), descending(g, position, fronts.fill.cost, 6 * h);
        std::vector<Direction> up(g.voxelCount());
        bool oblique = false;
        for (std::size_t id = 0; id < g.voxelCount(); ++id) {
            if (id % g.layerSize() == 0) ascending.reachLayer(id / g.layerSize());
            up[id] = ascending.at(id);
            EXPECT_EQ(ascending.at(id), up[id]);  // kept
            for (const double v : up[id]) EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v);
            oblique = oblique || (std::abs(up[id][0]) > 0.1 && std::abs(up[id][1]) > 0.1);
        }
        EXPECT_TRUE(oblique);
        for (std::size_t id = g.voxelCount(); id-- > 0;) EXPECT_EQ(descending.at(id), up[id]) << id;
        // The lines the same with the positions handed in as built inside.
        WeldLines own, shared;
        findMeetingLines(fronts.part, fronts.fill, 4 * h, own);
        findMeetingLines(fronts.part, fronts.fill, 4 * h, shared, &position);
        ASSERT_EQ(own.lines.size(), shared.lines.size());
        for (std::size_t k = 0; k < own.lines.size(); ++k) {
            EXPECT_EQ(own.lines[k].ids, shared.lines[k].ids);
            EXPECT_EQ(own.lines[k].meetingAngle, shared.lines[k].meetingAngle);
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
