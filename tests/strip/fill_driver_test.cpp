#include "strip/fill_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "strip/fill_front.h"
#include "fixtures/sample_part.h"
#include "fixtures/strip_fixture.h"

namespace velidor {
namespace {

using test::StripGrid;
using test::unbuiltStrip;

// A bar one voxel thick along x from x = 2 to 41, thickness 0.5, voxel size 1,
// reference thickness 4 (f = 8 everywhere), gated at x = 2. Costs are 8 (x - 1)
// exactly. Every voxel two steps back offers the same cost as the one behind,
// and comes first in the scan, so after a cut (which sets the waiting voxel's
// distance to m) the distances rise by 2 every second voxel.
struct LongBar : ::testing::Test {
    StripGrid g{44, 5, 5};
    LongBar() {
        for (int x = 2; x <= 41; ++x) g.set(x, 2, 2, 255, 0.5f);
    }
    std::unique_ptr<VoxelMeshStrip> run(int partVoxelCount, int axis) {
        auto s = unbuiltStrip(g, 4.0, 1.0, partVoxelCount, axis, test::noSkinMaterial());
        const unsigned int gate[] = {2, 2, 2};
        runBuild(*s, gate, 3);
        return s;
    }
};

TEST_F(LongBar, SegmentLimitsGrowByOneUpToTwiceTheReferenceThickness) {
    // partVoxelCount 128 * 64 keeps j <= small: only the limit (and the end) cut.
    // Limits: 2E = 8; then n + m + E = 1 + 9 + 4 = 14, 2 + 15 + 4 = 21, 3 + 23 + 4 = 30;
    // from n = 4 on (n + E = T2) m + 8 = 39; the last voxel closes the rest.
    auto s = run(128 * 64, 2);
    struct Expected {
        int voxels;
        double length, cost;
    };
    const Expected expected[] = {{9, 9, 72}, {6, 6, 120}, {8, 8, 184}, {8, 8, 248}, {9, 8, 320}};
    ASSERT_EQ(s->segments.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        const StripSegment& seg = s->segments[k];
        EXPECT_EQ(seg.length, expected[k].length) << k;
        EXPECT_EQ(seg.thickness, 0.5) << k;
        EXPECT_DOUBLE_EQ(seg.width, expected[k].voxels / (expected[k].length * 0.5)) << k;
        EXPECT_EQ(seg.frontCost, expected[k].cost) << k;
        EXPECT_EQ(seg.projectedArea, expected[k].voxels) << k;  // axis z: every voxel its own column
    }
    // The fill order holds the bar in x order; later positions stay 0.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(s->fillOrder[static_cast<std::size_t>(i)], g.id(2 + i, 2, 2)) << i;
    for (int i = 40; i < 128 * 64; ++i) ASSERT_EQ(s->fillOrder[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_TRUE(s->front.empty());
}

TEST_F(LongBar, FewPartVoxelsCutAtEveryAdvanceBeyondOneEdge) {
    // partVoxelCount 40 < 128: small = 0, so a segment closes as soon as m - o > 1.
    auto s = run(40, 0);
    ASSERT_EQ(s->segments.size(), 20u);
    for (std::size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(s->segments[k].length, 2.0) << k;
        EXPECT_EQ(s->segments[k].width, 2.0) << k;
        EXPECT_EQ(s->segments[k].projectedArea, k == 0 ? 1.0 : 0.0) << k;  // axis x: one column
    }
}

TEST_F(LongBar, PartVoxelCountOver128SetsTheVoxelsASegmentNeeds) {
    // 254 / 128 = 1 (254 / 127 would be 2): two voxels already exceed it, so the
    // bar is cut as with 40 part voxels.
    auto s = run(254, 0);
    ASSERT_EQ(s->segments.size(), 20u);
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(s->segments[k].length, 2.0) << k;
}

TEST(FillDriver, SegmentLengthIsItsAdvanceAboveHalfAnEdge) {
    // Gate (3, 3, 3); the last voxel taken, (4, 3, 5), lies 2.236 from the voxel
    // that closed the first segment at 1.732: an advance of 0.504 edges.
    StripGrid g(7, 7, 7);
    for (const auto& p : {std::array<int, 3>{3, 3, 3}, {4, 4, 4}, {4, 3, 5}, {4, 4, 2}}) g.set(p[0], p[1], p[2], 255, 0.5f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 4, 0, test::noSkinMaterial());
    const unsigned int gate[] = {3, 3, 3};
    runBuild(*s, gate, 3);
    ASSERT_EQ(s->segments.size(), 2u);
    EXPECT_EQ(s->segments[1].length, static_cast<double>((1.0f + 2.236f) - (1.0f + 1.732f)));
    EXPECT_GT(s->segments[1].length, 0.5);
    EXPECT_LT(s->segments[1].length, 0.6);
}

TEST(FillDriver, ClockRunsDownByOneVoxelsShareForEveryVoxelTaken) {
    // Two voxels, injection time 4: the second is evaluated after one voxel is
    // taken, at 2 time units left. The gate is thicker, so the second keeps its
    // own resistance over the average: 2 / (3 - skin(2)).
    StripGrid g(6, 5, 5);
    g.set(2, 2, 2, 255, 4.0f);
    g.set(3, 2, 2, 255, 3.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 2, 0, test::noSkinMaterial(), 4.0);
    s->mouldTemperature = 300.0;
    s->meltTemperature = 500.0;
    s->diffusivity = 0.25;
    s->freezeOffTemperature = 400.0;
    const unsigned int gate[] = {2, 2, 2};
    runBuild(*s, gate, 3);
    const double skin = frozenSkin(*s, 400.0, 2.0);
    ASSERT_GT(skin, 0.5);  // an open channel clearly narrowed by the skin
    EXPECT_EQ(s->voxelFill[static_cast<std::size_t>(g.id(3, 2, 2))].flowResistance, ownResistance(2.0, 3.0 - skin));
    EXPECT_EQ(s->remainingTime, 0.0);
}

TEST(FillDriver, NextSegmentLimitIsFormedInSinglePrecision) {
    // A chain of voxels from the gate (1, 1, 1), each one step on in x and by
    // the listed step in y and z, then six diagonal steps in x and y; only the
    // limit and the end cut (partVoxelCount 128 * 64). The first segment closes
    // at m = 7.204 (0x1.cd0e56p+2); 1 + m rounds up in single precision, and
    // with this E the limit float(1 + m) + E equals the distance 11.44 reached
    // two voxels later exactly, so that voxel does not close the second
    // segment; the next one, at 12.854, does. In double the limit lies below 11.44.
    StripGrid g(24, 14, 14);
    int x = 1, y = 1, z = 1;
    g.set(x, y, z, 255, 0.5f);
    const int dyz[][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0},
                          {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    for (const auto& d : dyz) {
        ++x;
        y += d[0];
        z += d[1];
        g.set(x, y, z, 255, 0.5f);
    }
    const double E = 0x1.9e354p+1;
    const float first = 0x1.cd0e56p+2f, tie = 0x1.6e147cp+3f, next = 0x1.9b53f8p+3f;
    ASSERT_EQ(static_cast<double>(static_cast<float>(1.0f + first)) + E, static_cast<double>(tie));
    ASSERT_LT(1.0 + static_cast<double>(first) + E, static_cast<double>(tie));
    auto s = unbuiltStrip(g, E, 1.0, 128 * 64, 0, test::noSkinMaterial());
    const unsigned int gate[] = {1, 1, 1};
    runBuild(*s, gate, 3);
    ASSERT_EQ(s->segments.size(), 3u);
    EXPECT_EQ(s->segments[0].length, static_cast<double>(first));
    EXPECT_EQ(s->segments[1].length, static_cast<double>(next - first));
}

TEST(FillDriver, NarrowSlabIsTurnedAndKeepsItsVolume) {
    // One voxel of thickness 4: length max(0.5, 1) = 1 gives width 1 / 4 < 4, so
    // the slab turns to width 4 and length 1 / 16, below half an edge.
    StripGrid g(5, 5, 5);
    g.set(2, 2, 2, 255, 4.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 1, 1, test::noSkinMaterial());
    const unsigned int gate[] = {2, 2, 2};
    runBuild(*s, gate, 3);
    ASSERT_EQ(s->segments.size(), 1u);
    EXPECT_EQ(s->segments[0].width, 4.0);
    EXPECT_EQ(s->segments[0].length, 1.0 / 16.0);
    EXPECT_EQ(s->segments[0].thickness, 4.0);
}

TEST(FillDriver, ZeroThicknessClosesNoSegment) {
    StripGrid g(6, 5, 5);
    g.set(2, 2, 2, 255, 0.0f);
    g.set(3, 2, 2, 255, 0.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 2, 0, test::noSkinMaterial());
    const unsigned int gate[] = {2, 2, 2};
    runBuild(*s, gate, 3);
    EXPECT_TRUE(s->segments.empty());
    EXPECT_EQ(s->fillOrder[0], g.id(2, 2, 2));
    EXPECT_EQ(s->fillOrder[1], g.id(3, 2, 2));
    EXPECT_EQ(s->voxelFill[static_cast<std::size_t>(g.id(2, 2, 2))].flowResistance, 1e20f);
}

// The sample housing: every part voxel is filled once, and when the last voxel
// closes a segment the projected areas add up to the covered columns.
TEST(FillDriver, ProjectedAreasSumToTheCoveredColumns) {
    velidor::sample::SamplePart p = velidor::sample::makeHousing(40, 32, 24, 0.5, false);
    StripGrid g(p.gridX, p.gridY, p.gridZ);
    g.voxels = p.voxels;
    g.thickness = p.thickness;
    for (int axis = 0; axis < 3; ++axis) {
        auto s = unbuiltStrip(g, 2.0, 0.5, p.partVoxelCount, axis, test::meltMaterial(), 1.0);
        const unsigned int gate[] = {20, 16, 2};  // centre of the floor
        runBuild(*s, gate, 3);
        ASSERT_FALSE(s->segments.empty());
        std::set<std::int32_t> filled, columns;
        for (int i = 0; i < p.partVoxelCount; ++i) {
            const std::int32_t id = s->fillOrder[static_cast<std::size_t>(i)];
            filled.insert(id);
            const int x = id % g.gx, y = (id / g.gx) % g.gy, z = id / (g.gx * g.gy);
            columns.insert(axis == 0 ? y + g.gy * z : axis == 1 ? x + g.gx * z : x + g.gx * y);
        }
        EXPECT_EQ(static_cast<int>(filled.size()), p.partVoxelCount) << axis;
        double area = 0.0;
        for (const StripSegment& seg : s->segments) area += seg.projectedArea;
        EXPECT_DOUBLE_EQ(area, columns.size() * 0.25) << axis;
        // The cube-weighted thickness and the slab volume hold for every segment.
        double volume = 0.0;
        for (const StripSegment& seg : s->segments) volume += seg.length * seg.width * seg.thickness;
        EXPECT_NEAR(volume, p.partVoxelCount * 0.125, 1e-6 * volume) << axis;
    }
}

}  // namespace
}  // namespace velidor
