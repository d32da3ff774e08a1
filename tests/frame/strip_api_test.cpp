/*
 * Exercises the life of a strip through the API: build it from voxel and thickness arrays, read
 * its segments and fill order, change its settings and release it. Small synthetic grids make the
 * expected results easy to derive. Standard output is captured around builds and material changes,
 * because the freeze-off line printed there is part of the checked behaviour. The remaining tests
 * cover refused inputs, empty grids, null handles or arrays, and a part that fills its whole grid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "strip/material_model.h"
#include "fixtures/strip_fixture.h"

namespace {

namespace api = VelidorInteractiveSolver;
using velidor::test::StripGrid;

// Builds the expected text with the library's own search and printer, so the tests compare what is
// printed without fixing any figures here. The 2.0 equals the second argument of the builds below.
std::string freezeLine(const Material& m) {
    std::ostringstream out;
    velidor::printFreezeOffLine(out, velidor::freezeOffSearch(velidor::materialModelFrom(m), 2.0));
    return out.str();
}

// A 3 x 3 x 8 slab of part voxels along x in a 12 x 7 x 7 grid.
StripGrid slab() {
    // The slab has 8 * 3 * 3 = 72 voxels. The centre line y 3, z 3 gets 255 over its full length,
    // ends included, and the thickness is the same everywhere.
    StripGrid g(12, 7, 7);
    for (int z = 2; z <= 4; ++z)
        for (int y = 2; y <= 4; ++y)
            for (int x = 2; x <= 9; ++x) g.set(x, y, z, (y == 3 && z == 3) ? 255 : 240, 0.75f);
    return g;
}

// Holds one full reading of a strip, with both return values, so that two readings can be compared
// as a whole.
struct StripResult {
    std::vector<double> thickness, length, width, area, cost;
    std::vector<unsigned int> order;
    std::vector<float> fillCost, resistance;
    bool got = false, gotDebug = false;
};

// GetStrip receives no array sizes, so segments and parts must be the values that belong to this
// strip. The arrays start with -1 and 777; the slab's grid has only 12 * 7 * 7 = 588 voxels, so
// 777 can't be an id in it.
StripResult read(VoxelMeshStrip* s, int segments, int parts) {
    StripResult r;
    r.thickness.assign(segments, -1);
    r.length = r.width = r.area = r.cost = r.thickness;
    r.order.assign(parts, 777);
    r.fillCost.assign(parts, -1);
    r.resistance.assign(parts, -1);
    r.got = api::GetStrip(s, r.thickness.data(), r.length.data(), r.width.data(), r.area.data(), r.cost.data(),
                          r.order.data(), r.fillCost.data());
    r.gotDebug = api::GetDebugVoxelResults(s, r.resistance.data());
    return r;
}

// Compares floating-point values exactly, without a tolerance. A NaN in either reading would make
// them unequal.
bool operator==(const StripResult& a, const StripResult& b) {
    return a.thickness == b.thickness && a.length == b.length && a.width == b.width && a.area == b.area &&
           a.cost == b.cost && a.order == b.order && a.fillCost == b.fillCost && a.resistance == b.resistance &&
           a.got == b.got && a.gotDebug == b.gotDebug;
}

TEST(StripApi, BuildPrintsOnceAndSettersChangeNoResult) {
    StripGrid g = slab();
    Material mat = velidor::test::meltMaterial();
    unsigned int gates[] = {2, 3, 3};
    int segments = -1;
    testing::internal::CaptureStdout();
    VoxelMeshStrip* s = api::BuildStrip(g.voxels.data(), 2.0, 0.25, g.gx, g.gy, g.gz, g.thickness.data(),
                                        g.partCount(), &mat, 1.0, 2, segments, gates, 3);
    // Comparing the whole captured text also rules out a second line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), freezeLine(mat));
    ASSERT_NE(s, nullptr);
    ASSERT_GT(segments, 0);
    // The caller's arrays are not read after the build.
    const StripGrid copy = g;
    g.voxels.assign(g.voxels.size(), 0);
    g.thickness.assign(g.thickness.size(), -5.0f);

    const StripResult before = read(s, segments, copy.partCount());
    EXPECT_TRUE(before.got);
    EXPECT_TRUE(before.gotDebug);
    // The fill starts at the gate, so the gate voxel comes first in the order.
    EXPECT_EQ(before.order[0], static_cast<unsigned int>(copy.id(2, 3, 3)));
    for (double t : before.thickness) EXPECT_DOUBLE_EQ(t, 0.75);
    // Each array holds its own field of the segments.
    ASSERT_EQ(s->segments.size(), static_cast<std::size_t>(segments));
    // At least one segment must differ in width and length, or the loop below could not notice
    // those two arrays being swapped.
    ASSERT_TRUE(std::any_of(s->segments.begin(), s->segments.end(),
                            [](const velidor::StripSegment& seg) { return seg.width != seg.length; }));
    for (int k = 0; k < segments; ++k) {
        const velidor::StripSegment& seg = s->segments[static_cast<std::size_t>(k)];
        EXPECT_EQ(before.thickness[k], seg.thickness) << k;
        EXPECT_EQ(before.length[k], seg.length) << k;
        EXPECT_EQ(before.width[k], seg.width) << k;
        EXPECT_EQ(before.area[k], seg.projectedArea) << k;
        EXPECT_EQ(before.cost[k], seg.frontCost) << k;
    }

    api::SetStripInjTime(s, 7.0);
    Material other = mat;
    other.meltTemperature = 520.0;
    testing::internal::CaptureStdout();
    api::SetStripMaterial(s, &other);
    // A new material prints its own line, still searched with 2.0 although 7.0 was just passed to
    // SetStripInjTime. The results read afterwards must equal the first reading.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), freezeLine(other));
    EXPECT_TRUE(read(s, segments, copy.partCount()) == before);
    api::ReleseStrip(s);
}

TEST(StripApi, UnusableInputsGiveNullAndPrintNothing) {
    StripGrid g = slab();
    Material mat = velidor::test::meltMaterial();
    unsigned char* v = g.voxels.data();
    float* t = g.thickness.data();
    struct Case {
        const char* name;
        unsigned char* voxels;
        float* thickness;
        Material* material;
        int gx, gy, gz, parts, axis;
    };
    // Each row spoils one aspect of an otherwise usable call. 65536 * 65536 is 2^32, too large for
    // 32 bits, and such a layer is refused even when zero layers make the total 0.
    const Case cases[] = {
        {"null voxels", nullptr, t, &mat, 12, 7, 7, 10, 0},
        {"null thickness", v, nullptr, &mat, 12, 7, 7, 10, 0},
        {"null material", v, t, nullptr, 12, 7, 7, 10, 0},
        {"axis -1", v, t, &mat, 12, 7, 7, 10, -1},
        {"axis 3", v, t, &mat, 12, 7, 7, 10, 3},
        {"negative size", v, t, &mat, 12, -7, 7, 10, 0},
        {"grid beyond 32 bits", v, t, &mat, 65536, 65536, 1, 10, 0},
        {"layer beyond 32 bits with no layers", v, t, &mat, 65536, 65536, 0, 10, 0},
        {"negative part count", v, t, &mat, 12, 7, 7, -1, 0},
    };
    for (const Case& c : cases) {
        // -7 must survive, since a refused build may not touch the segment count.
        int segments = -7;
        unsigned int gates[] = {2, 3, 3};
        testing::internal::CaptureStdout();
        VoxelMeshStrip* s = api::BuildStrip(c.voxels, 2.0, 0.25, c.gx, c.gy, c.gz, c.thickness, c.parts, c.material,
                                            1.0, c.axis, segments, gates, 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(s, nullptr) << c.name;
        EXPECT_EQ(segments, -7) << c.name;
        api::ReleseStrip(s);
    }
}

TEST(StripApi, EmptyGridAndEmptyFillOrder) {
    Material mat = velidor::test::meltMaterial();
    unsigned char byte = 255;
    float h = 1.0f;
    unsigned int gates[] = {0, 0, 0};
    int segments = -1;
    testing::internal::CaptureStdout();
    // No voxels at all, yet three part voxels claimed: no segment, no read.
    VoxelMeshStrip* s = api::BuildStrip(&byte, 2.0, 0.25, 0, 4, 4, &h, 3, &mat, 1.0, 0, segments, gates, 3);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(segments, 0);
    double d[1] = {-1};
    unsigned int order[3] = {9, 9, 9};
    float cost[3] = {-1, -1, -1};
    // With no segments GetStrip reports false and leaves the order alone, while the debug call
    // below succeeds and writes 0 for the claimed part voxels.
    EXPECT_FALSE(api::GetStrip(s, d, d, d, d, d, order, cost));
    EXPECT_EQ(order[0], 9u);
    float resistance[3] = {-1, -1, -1};
    EXPECT_TRUE(api::GetDebugVoxelResults(s, resistance));
    EXPECT_EQ(resistance[2], 0.0f);
    api::ReleseStrip(s);

    // partVoxelCount 0: the fill runs with an empty fill order.
    StripGrid g = slab();
    testing::internal::CaptureStdout();
    s = api::BuildStrip(g.voxels.data(), 2.0, 0.25, g.gx, g.gy, g.gz, g.thickness.data(), 0, &mat, 1.0, 1,
                        segments, nullptr, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_GT(segments, 0);  // seeded by the fallback search
    // All five outputs may share one buffer here because only the return value is checked.
    std::vector<double> seg(static_cast<std::size_t>(segments));
    EXPECT_TRUE(api::GetStrip(s, seg.data(), seg.data(), seg.data(), seg.data(), seg.data(), nullptr, nullptr));
    api::ReleseStrip(s);
}

// Null handles make the getters return false and the setters and release do nothing. On a real
// strip, a null array is skipped and a null material prints nothing.
TEST(StripApi, NullHandlesAndNullArrays) {
    double d[1] = {-1};
    unsigned int order[1] = {5};
    float f[1] = {-1};
    EXPECT_FALSE(api::GetStrip(nullptr, d, d, d, d, d, order, f));
    EXPECT_FALSE(api::GetDebugVoxelResults(nullptr, f));
    api::SetStripInjTime(nullptr, 1.0);
    testing::internal::CaptureStdout();
    api::SetStripMaterial(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    api::ReleseStrip(nullptr);

    StripGrid g = slab();
    Material mat = velidor::test::meltMaterial();
    unsigned int gates[] = {2, 3, 3};
    int segments = 0;
    testing::internal::CaptureStdout();
    VoxelMeshStrip* s = api::BuildStrip(g.voxels.data(), 2.0, 0.25, g.gx, g.gy, g.gz, g.thickness.data(),
                                        g.partCount(), &mat, 1.0, 0, segments, gates, 3);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    std::vector<unsigned int> fillOrder(g.partCount(), 0);
    // Null arrays are skipped; the others are written.
    EXPECT_TRUE(api::GetStrip(s, nullptr, nullptr, nullptr, nullptr, nullptr, fillOrder.data(), nullptr));
    EXPECT_EQ(fillOrder[0], static_cast<unsigned int>(g.id(2, 3, 3)));
    EXPECT_TRUE(api::GetDebugVoxelResults(s, nullptr));
    testing::internal::CaptureStdout();
    api::SetStripMaterial(s, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    api::ReleseStrip(s);
}

TEST(StripApi, PartTouchingTheGridFaces) {
    // Every voxel of a 4 x 3 x 2 grid is part: the stencils reach past every face.
    StripGrid g(4, 3, 2);
    for (auto& b : g.voxels) b = 255;
    for (auto& h : g.thickness) h = 1.0f;
    Material mat = velidor::test::meltMaterial();
    // Two gates in opposite corners; the last argument of the build counts numbers, so it is 6 and
    // not 2.
    unsigned int gates[] = {0, 0, 0, 3, 2, 1};
    int segments = 0;
    testing::internal::CaptureStdout();
    VoxelMeshStrip* s = api::BuildStrip(g.voxels.data(), 2.0, 0.25, 4, 3, 2, g.thickness.data(), 24, &mat, 1.0, 2,
                                        segments, gates, 6);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    StripResult r = read(s, segments, 24);
    // As every voxel is part, the sorted order must be exactly 0 to 23: each id once, none
    // missing.
    std::vector<unsigned int> sorted = r.order;
    std::sort(sorted.begin(), sorted.end());
    for (unsigned int i = 0; i < 24; ++i) EXPECT_EQ(sorted[i], i);
    double area = 0;
    for (double a : r.area) area += a;
    // A column's face is 0.25 * 0.25 = 0.0625, so the 12 columns give 0.75. The two layers along z
    // do not count twice.
    EXPECT_DOUBLE_EQ(area, 12 * 0.0625);  // all 4 x 3 columns along z
    api::ReleseStrip(s);
}

}  // namespace
