#include "inspectors/sample_triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velidor {
namespace {

struct Xyz {
    double x, y, z;
};

void expectPoints(const std::vector<MPoint>& got, const std::vector<Xyz>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        // Bit for bit: the cutting arithmetic is fixed.
        EXPECT_EQ(got[k].x, want[k].x) << "point " << k;
        EXPECT_EQ(got[k].y, want[k].y) << "point " << k;
        EXPECT_EQ(got[k].z, want[k].z) << "point " << k;
    }
}

std::vector<MPoint> sampled(const Xyz& a, const Xyz& b, const Xyz& c, double splitLength) {
    std::vector<MPoint> out;
    sampleTriangle(MPoint(a.x, a.y, a.z), MPoint(b.x, b.y, b.z), MPoint(c.x, c.y, c.z), splitLength, out);
    return out;
}

struct SamplingCase {
    const char* name;
    Xyz a, b, c;
    double splitLength;
    std::vector<Xyz> points;
};

TEST(SampleTriangle, CutsLongEdgesInTheFixedOrder) {
    const std::vector<SamplingCase> cases = {
        {"one long edge BC", {0, 0, 0}, {6, 0, 0}, {0, 6, 0}, 4, {{3, 1, 0}, {1, 3, 0}}},
        {"long edges AB and BC",
         {0, 0, 0},
         {8, 0, 0},
         {0, 1, 0},
         4,
         {{16.0 / 3, 1.0 / 6, 0}, {8.0 / 3, 1.0 / 6, 0}, {4.0 / 3, 0.5, 0}}},
        {"same triangle as (C, A, B): other diagonal, other points",
         {0, 1, 0},
         {0, 0, 0},
         {8, 0, 0},
         4,
         {{4.0 / 3, 1.0 / 3, 0}, {8.0 / 3, 0.5, 0}, {16.0 / 3, 1.0 / 6, 0}}},
        {"long edges BC and CA, each piece cut again",
         {0, 2, 0},
         {0, 0, 0},
         {16, 0, 0},
         4,
         {{4.0 / 3, 2.0 / 3, 0},
          {8.0 / 3, 1, 0},
          {16.0 / 3, 1.0 / 3, 0},
          {20.0 / 3, 2.0 / 3, 0},
          {8.0 / 3, 1.5, 0},
          {16.0 / 3, 7.0 / 6, 0},
          {28.0 / 3, 0.5, 0},
          {40.0 / 3, 1.0 / 6, 0},
          {32.0 / 3, 1.0 / 6, 0}}},
        {"three long edges, then one per piece",
         {0, 0, 0},
         {10, 0, 0},
         {0, 10, 0},
         4,
         {{35.0 / 6, 2.5, 0},
          {7.5, 5.0 / 6, 0},
          {2.5, 5.0 / 6, 0},
          {5.0 / 6, 2.5, 0},
          {5.0 / 6, 7.5, 0},
          {2.5, 35.0 / 6, 0},
          {25.0 / 6, 2.5, 0},
          {2.5, 25.0 / 6, 0}}},
        {"sliver cut only across its long edge AB",
         {0, 0, 0},
         {10, 0, 0},
         {5, 0.1, 0},
         4,
         {{20.0 / 3, 0.1 / 3, 0}, {10.0 / 3, 0.1 / 3, 0}}},
        {"edge of exactly 1.5 x splitLength is not cut", {0, 0, 0}, {6, 0, 0}, {3, 1, 0}, 4, {{3, 1.0 / 3, 0}}},
        {"coinciding corners", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 4, {{1, 2, 3}}},
        // (A + B) + C, then / 3: 1 + 2^-53 rounds to 1 before the second 2^-53 is added,
        // 2^-53 + 2^-53 does not; each coordinate puts the 1 in another corner.
        {"centroid summed A + B first",
         {1, 0x1p-53, 0x1p-53},
         {0x1p-53, 1, 0x1p-53},
         {0x1p-53, 0x1p-53, 1},
         4,
         {{1.0 / 3, 1.0 / 3, (1 + 0x1p-52) / 3}}},
        {"split length 0 keeps the triangle whole", {0, 0, 0}, {9, 0, 0}, {0, 9, 0}, 0, {{3, 3, 0}}},
        {"negative split length keeps the triangle whole", {0, 0, 0}, {9, 0, 0}, {0, 9, 0}, -1, {{3, 3, 0}}},
        {"NaN split length keeps the triangle whole",
         {0, 0, 0},
         {9, 0, 0},
         {0, 9, 0},
         std::numeric_limits<double>::quiet_NaN(),
         {{3, 3, 0}}},
        {"infinite corner gives nothing", {0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, {0, 1, 0}, 4, {}},
        {"NaN corner gives nothing", {0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<double>::quiet_NaN(), 0}, 4, {}},
    };
    for (const SamplingCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(sampled(c.a, c.b, c.c, c.splitLength), c.points);
    }
}

TEST(SampleTriangle, EdgeJustAboveTheLimitIsCut) {
    const double justAbove = std::nextafter(6.0, 7.0);
    EXPECT_EQ(sampled({0, 0, 0}, {justAbove, 0, 0}, {3, 1, 0}, 4).size(), 2u);
}

TEST(SampleTriangle, AppendsBehindWhatTheListHolds) {
    std::vector<MPoint> out{MPoint(-1, -2, -3)};
    sampleTriangle(MPoint(0, 0, 0), MPoint(6, 0, 0), MPoint(0, 6, 0), 4, out);
    expectPoints(out, {{-1, -2, -3}, {3, 1, 0}, {1, 3, 0}});
}

TEST(SampleTriangle, EdgeTooShortForItsCoordinatesToHalveEnds) {
    // At 1e16 neighbouring doubles are 2 apart: the midpoint of a 2-long edge
    // rounds onto an end and the piece would come back whole forever.
    const double x = 1e16;
    const std::vector<MPoint> out = sampled({x, 0, 0}, {x + 2, 0, 0}, {x, 1, 0}, 1e-3);
    ASSERT_FALSE(out.empty());
    for (const MPoint& p : out) {
        EXPECT_GE(p.x, x);
        EXPECT_LE(p.x, x + 2);
        EXPECT_GE(p.y, 0.0);
        EXPECT_LE(p.y, 1.0);
    }
}

TEST(SampleTriangle, MidpointsOverflowingToInfinityEnd) {
    // Both ends near the top of the double range: their sum overflows and the
    // midpoint is infinite; the cutting still ends.
    const double big = std::numeric_limits<double>::max();
    const std::vector<MPoint> out = sampled({big, 0, 0}, {big, 1e300, 0}, {big, 0, 1e300}, 1.0);
    EXPECT_FALSE(out.empty());
}

// Near 1e300 the squares of an edge overflow: measured that way every edge was
// infinitely long and a triangle smaller than the split length was cut into
// astronomically many pieces. Cutting is exact under scaling by a power of two,
// so the huge triangle must sample like its scaled-down copy.
TEST(SampleTriangle, EdgeWhoseSquaresOverflowIsMeasuredAsItIs) {
    const double scale = 0x1p-600;
    struct Case {
        const char* what;
        double split;
    } cases[] = {{"no edge long", 4e300}, {"every edge long", 1e299}};
    for (const Case& c : cases) {
        const std::vector<MPoint> big = sampled({1e300, 0, 0}, {-1e300, 1e300, 0}, {0, -1e300, 5e299}, c.split);
        const std::vector<MPoint> small = sampled({1e300 * scale, 0, 0}, {-1e300 * scale, 1e300 * scale, 0},
                                                  {0, -1e300 * scale, 5e299 * scale}, c.split * scale);
        ASSERT_EQ(big.size(), small.size()) << c.what;
        for (std::size_t k = 0; k < big.size(); ++k) {
            EXPECT_EQ(big[k].x * scale, small[k].x) << c.what << " " << k;
            EXPECT_EQ(big[k].y * scale, small[k].y) << c.what << " " << k;
            EXPECT_EQ(big[k].z * scale, small[k].z) << c.what << " " << k;
        }
    }
    EXPECT_EQ(sampled({1e300, 0, 0}, {-1e300, 1e300, 0}, {0, -1e300, 5e299}, 4e300).size(), 1u);
}

TEST(TriangleSampler, RegionDropsOnlySamplesOutsideIt) {
    // A triangle far larger than the box: the in-box samples come out the same,
    // in the same order, as when every piece is cut.
    const MPoint a(-200, -150, 3.5), b(230, -170, 4.5), c(10, 240, 2.0);
    const double split = 4.0;
    std::vector<MPoint> all;
    sampleTriangle(a, b, c, split, all);
    const SampleRegion box{{0, 0, 0}, {16, 16, 16}};
    auto inBox = [&](const MPoint& p) {
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x <= 16 && p.y <= 16 && p.z <= 16;
    };
    std::vector<MPoint> wanted;
    for (const MPoint& p : all)
        if (inBox(p)) wanted.push_back(p);
    ASSERT_GT(wanted.size(), 5u);

    TriangleSampler sampler;
    std::vector<MPoint> culled;
    sampler.sample(a, b, c, split, &box, culled);
    EXPECT_LT(culled.size(), all.size() / 10);
    std::vector<MPoint> kept;
    for (const MPoint& p : culled)
        if (inBox(p)) kept.push_back(p);
    ASSERT_EQ(kept.size(), wanted.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(kept[k].x, wanted[k].x);
        EXPECT_EQ(kept[k].y, wanted[k].y);
        EXPECT_EQ(kept[k].z, wanted[k].z);
    }
}

TEST(MPoint, VectorToIsOtherMinusThis) {
    const double xyz[3] = {1.5, -2, 4};
    const MPoint p(xyz);
    const Vec3 v = p.vectorTo(MPoint(0.5, 1, 1));
    EXPECT_EQ(v.x, -1.0);
    EXPECT_EQ(v.y, 3.0);
    EXPECT_EQ(v.z, -3.0);
    const MPoint origin;
    EXPECT_EQ(origin.x + origin.y + origin.z, 0.0);
}

}  // namespace
}  // namespace velidor
