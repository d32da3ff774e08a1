#include "strip/seed_front.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

#include "fixtures/strip_fixture.h"

namespace velidor {
namespace {

using test::StripGrid;
using test::unbuiltStrip;

std::vector<std::int32_t> seeds(const VoxelMeshStrip& s) {
    std::vector<std::int32_t> ids;
    for (std::size_t k = 0; k < s.front.size(); ++k) ids.push_back(s.front.idAt(k));
    return ids;
}

// A 3 x 3 bar along z through the centre (4, 4) of a 9 x 9 x 9 grid, z = 2..6:
// surface voxels 240 around a core of 255.
StripGrid straightBar() {
    StripGrid g(9, 9, 9);
    for (int z = 2; z <= 6; ++z)
        for (int y = 3; y <= 5; ++y)
            for (int x = 3; x <= 5; ++x) {
                const bool core = x == 4 && y == 4 && z > 2 && z < 6;
                g.set(x, y, z, core ? 255 : 240, 2.0f);
            }
    return g;
}

TEST(SeedFallback, WalksTheCentreLineOfAStraightBar) {
    struct Case {
        double referenceThickness;
        std::vector<int> seededZ;
    };
    const Case cases[] = {
        {2.0, {2, 3}},  // the surface voxel, then the first core voxel ends the walk
        {1.5, {2}},     // one node already exceeds half the reference thickness
    };
    for (const Case& c : cases) {
        StripGrid g = straightBar();
        auto s = unbuiltStrip(g, c.referenceThickness, 1.0, g.partCount(), 2, test::noSkinMaterial());
        seedFallback(*s);
        std::vector<std::int32_t> expected;
        for (int z : c.seededZ) expected.push_back(g.id(4, 4, z));
        EXPECT_EQ(seeds(*s), expected) << c.referenceThickness;
        for (std::int32_t id : expected) EXPECT_EQ(s->voxelFill[static_cast<std::size_t>(id)].fillDistance, 1.0f);
    }
}

TEST(SeedFallback, WalkContinuesAcrossGapsAndSkipsCoordinateZero) {
    StripGrid g(9, 9, 9);
    g.set(4, 4, 0, 255, 2.0f);  // axis coordinate 0: never visited
    g.set(4, 4, 2, 240, 2.0f);
    g.set(4, 4, 4, 240, 2.0f);  // past a gap, 240 does not end the walk
    g.set(4, 4, 6, 251, 2.0f);  // above 240: ends it
    g.set(4, 4, 7, 255, 2.0f);
    auto s = unbuiltStrip(g, 10.0, 1.0, g.partCount(), 2, test::noSkinMaterial());
    seedFallback(*s);
    EXPECT_EQ(seeds(*s), (std::vector<std::int32_t>{g.id(4, 4, 2), g.id(4, 4, 4), g.id(4, 4, 6)}));
}

TEST(SeedFallback, SearchesTheMiddlePlaneWhenTheCentreLineMisses) {
    // Axis z in an 11 x 9 x 7 grid: y (9) is the smaller other axis, the plane is
    // x = 5, the centre is (5, 4, 3). Two voxels at |d| = 2 on either side: the
    // one at z = 2 comes first in the scan (z outermost) and decides d = +2.
    struct Case {
        const char* name;
        int axis;
        std::vector<std::vector<int>> part;  // x, y, z
        std::vector<int> seed;               // expected first seed
    };
    const Case cases[] = {
        {"axis z, tie on either side", 2, {{5, 2, 3}, {5, 6, 2}}, {5, 6, 2}},
        {"axis z, nearest wins", 2, {{5, 1, 1}, {5, 5, 5}}, {5, 5, 5}},
        // Axis x: of y (9) and z (7) z is smaller: plane y = 4, line (i, 4, 3 + d).
        {"axis x", 0, {{7, 4, 5}}, {7, 4, 5}},
        // Axis y: of x (11) and z (7) z is smaller: plane x = 5, line (5, i, 3 + d).
        {"axis y", 1, {{5, 8, 1}}, {5, 8, 1}},
    };
    for (const Case& c : cases) {
        StripGrid g(11, 9, 7);
        for (const auto& v : c.part) g.set(v[0], v[1], v[2], 255, 2.0f);
        auto s = unbuiltStrip(g, 2.0, 1.0, g.partCount(), c.axis, test::noSkinMaterial());
        seedFallback(*s);
        ASSERT_FALSE(s->front.empty()) << c.name;
        EXPECT_EQ(s->front.nodes()[0].voxelId, g.id(c.seed[0], c.seed[1], c.seed[2])) << c.name;
    }
}

TEST(SeedFallback, EqualSizesSearchAlongTheLaterAxis) {
    // Axis z, x and y both 9: the search axis is y, so the plane is x = 4 and a
    // voxel off it (on the plane y = 4) is not found.
    StripGrid g(9, 9, 7);
    g.set(4, 6, 3, 255, 2.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 1, 2, test::noSkinMaterial());
    seedFallback(*s);
    EXPECT_EQ(seeds(*s), std::vector<std::int32_t>{g.id(4, 6, 3)});
    StripGrid h(9, 9, 7);
    h.set(6, 4, 3, 255, 2.0f);
    auto t = unbuiltStrip(h, 2.0, 1.0, 1, 2, test::noSkinMaterial());
    seedFallback(*t);
    EXPECT_TRUE(t->front.empty());
}

TEST(SeedFallback, FindsNothingWithoutAPartOrAGrid) {
    StripGrid empty(9, 9, 9);
    empty.set(0, 4, 4, 255, 2.0f);  // only at coordinate 0 of the search axis' plane
    auto s = unbuiltStrip(empty, 2.0, 1.0, 1, 2, test::noSkinMaterial());
    seedFallback(*s);
    EXPECT_TRUE(s->front.empty());
    StripGrid none(0, 5, 5);
    auto t = unbuiltStrip(none, 2.0, 1.0, 0, 1, test::noSkinMaterial());
    seedFallback(*t);
    EXPECT_TRUE(t->front.empty());
    // No voxel, but a pull axis of 2^31 - 1 layers: the plane search must not
    // walk those layers looking for a row of width 0.
    StripGrid longSide(0, 1, INT_MAX);
    auto u = unbuiltStrip(longSide, 2.0, 1.0, 0, 2, test::noSkinMaterial());
    seedFallback(*u);
    EXPECT_TRUE(u->front.empty());
}

}  // namespace
}  // namespace velidor
