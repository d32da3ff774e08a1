#include "strip/fill_front.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "strip/inverse_erf.h"
#include "strip/seed_front.h"
#include "fixtures/strip_fixture.h"

namespace velidor {
namespace {

using test::StripGrid;
using test::unbuiltStrip;

// 9 x 5 x 5 grid, voxel size 1, reference thickness 2, no frozen skin: a voxel of
// thickness 2 has f = 1, one of thickness 1 has f = 2.
struct BarFront : ::testing::Test {
    StripGrid g{9, 5, 5};
    void bar(int x0, int x1, float h = 2.0f) {
        for (int x = x0; x <= x1; ++x) g.set(x, 2, 2, 255, h);
    }
    std::unique_ptr<VoxelMeshStrip> strip() { return unbuiltStrip(g, 2.0, 1.0, g.partCount(), 0, test::noSkinMaterial()); }
    const VoxelFill& at(VoxelMeshStrip& s, int x) { return s.voxelFill[static_cast<std::size_t>(g.id(x, 2, 2))]; }
};

TEST_F(BarFront, FirstAndSecondGate) {
    bar(2, 6);
    g.set(3, 2, 2, 255, 1.0f);  // the second gate is thinner: f = 2
    auto s = strip();
    const unsigned int gates[] = {2, 2, 2, 3, 2, 2};
    seedGates(*s, gates, 6);
    EXPECT_EQ(at(*s, 2).fillDistance, 1.0f);
    EXPECT_EQ(at(*s, 2).fillCost, 1.0f);
    EXPECT_EQ(at(*s, 2).flowResistance, 1.0f);
    // Against the first gate: count 5, reached 1, ratio clamped to 1, o = max(1.2 / 1.1, 2) = 2;
    // cost = 1 + 1 * 2, then its distance is reset to 1.
    EXPECT_EQ(at(*s, 3).flowResistance, 2.0f);
    EXPECT_EQ(at(*s, 3).fillCost, 3.0f);
    EXPECT_EQ(at(*s, 3).fillDistance, 1.0f);
    EXPECT_EQ(s->front.size(), 2u);
}

TEST_F(BarFront, RatioClamp) {
    // Target x = 4 of thickness 1 (f = 2) between reached gates of f = 1.
    struct Case {
        int x0, x1;
        std::vector<unsigned int> gateXs;
        float expected;  // o
    };
    const Case cases[] = {
        {3, 4, {3}, 2.0f},           // count 2, reached 1: ratio 1, o = 2
        {3, 5, {3, 5}, 1.5f},        // count 3, reached 2: ratio 0.75, o = 1.5
        {2, 6, {2, 3, 5, 6}, 1.4f},  // count 5, reached 4: 0.625 clamped to 0.7, o = 1.4
    };
    for (const Case& c : cases) {
        g = StripGrid(9, 5, 5);
        bar(c.x0, c.x1);
        g.set(4, 2, 2, 255, 1.0f);
        auto s = strip();
        std::vector<unsigned int> gates;
        for (unsigned int x : c.gateXs) gates.insert(gates.end(), {x, 2u, 2u});
        seedGates(*s, gates.data(), static_cast<int>(gates.size()));
        evaluateVoxel(*s, g.id(4, 2, 2));
        EXPECT_EQ(at(*s, 4).flowResistance, c.expected) << c.gateXs.size() << " gates";
    }
}

TEST_F(BarFront, CostTakesTheSmoothedResistanceOverTheBestStep) {
    // Target x = 4 (f = 2) with reached gates of f = 1 at the given x, the part
    // voxels of the bar only at partXs. cost = best + (o - f) * best step.
    struct Case {
        const char* name;
        std::vector<int> partXs;
        std::vector<unsigned int> gateXs;
        float resistance;  // o
        float cost;
    };
    const Case cases[] = {
        // count 3, reached 2: o = 1.5; best 2 * 1 + 1 = 3 over a step of 1.
        {"o below f, step 1", {3, 4, 5}, {3, 5}, 1.5f, 2.5f},
        // count 3, reached 2: o = 1.5; best 2 * 2 + 1 = 5 over a step of 2.
        {"o below f, step 2", {2, 4, 6}, {2, 6}, 1.5f, 4.0f},
        // count 2, reached 1: o = f, no correction.
        {"o equal to f", {2, 4}, {2}, 2.0f, 5.0f},
    };
    for (const Case& c : cases) {
        g = StripGrid(9, 5, 5);
        for (int x : c.partXs) g.set(x, 2, 2, 255, 2.0f);
        g.set(4, 2, 2, 255, 1.0f);
        auto s = strip();
        std::vector<unsigned int> gates;
        for (unsigned int x : c.gateXs) gates.insert(gates.end(), {x, 2u, 2u});
        seedGates(*s, gates.data(), static_cast<int>(gates.size()));
        evaluateVoxel(*s, g.id(4, 2, 2));
        EXPECT_EQ(at(*s, 4).flowResistance, c.resistance) << c.name;
        EXPECT_EQ(at(*s, 4).fillCost, c.cost) << c.name;
    }
}

TEST_F(BarFront, CostsScaleWithTheVoxelSize) {
    // f = voxel size x reference thickness / thickness: the gate (thickness 2)
    // costs one voxel size, its neighbour (thickness 1) three.
    for (double voxelSize : {1.0, 0.5, 3.0}) {
        g = StripGrid(9, 5, 5);
        bar(2, 6);
        g.set(3, 2, 2, 255, 1.0f);
        auto s = unbuiltStrip(g, 2.0, voxelSize, g.partCount(), 0, test::noSkinMaterial());
        const unsigned int gates[] = {2, 2, 2};
        seedGates(*s, gates, 3);
        evaluateVoxel(*s, g.id(3, 2, 2));
        const float v = static_cast<float>(voxelSize);
        EXPECT_EQ(at(*s, 2).fillCost, v) << voxelSize;
        EXPECT_EQ(at(*s, 3).flowResistance, 2.0f * v) << voxelSize;
        EXPECT_EQ(at(*s, 3).fillCost, 3.0f * v) << voxelSize;
    }
}

TEST_F(BarFront, RatioJustAboveTheClampIsKept) {
    // 34 part voxels in the block of (4, 2, 2), 24 of them reached with a small
    // resistance: ratio 34 / 48 = 0.7083 (not clamped), above the average.
    std::vector<std::int32_t> block;
    for (int dz = -2; dz <= 2; ++dz)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dx != 0 || dy != 0 || dz != 0) block.push_back(g.id(4 + dx, 2 + dy, 2 + dz));
    g.set(4, 2, 2, 255, 1.0f);  // f = 2
    for (int k = 0; k < 33; ++k) g.voxels[static_cast<std::size_t>(block[static_cast<std::size_t>(k)])] = 255;
    auto s = strip();
    for (int k = 0; k < 24; ++k) {
        const std::int32_t q = block[static_cast<std::size_t>(k)];
        VoxelFill& v = s->voxelFill[static_cast<std::size_t>(q)];
        v = VoxelFill{1.0f, 1.0f, 0.01f, v.thickness};
        s->addFlags(q, kReachedFlag);
    }
    evaluateVoxel(*s, g.id(4, 2, 2));
    EXPECT_EQ(at(*s, 4).flowResistance, 34.0f / 48.0f * 2.0f);
}

// The part count of the 5x5x5 block (unreached part voxels included) against
// the reached ones sets the ratio, in the word-wide scan of the interior as in
// the scan near the ends of the id range.
TEST_F(BarFront, BlockCountsEveryPartVoxelOfItsRows) {
    struct Case {
        const char* name;
        int y, z;  // of the bar and the target x = 4
        int x0, x1;
        std::vector<unsigned int> gateXs;
        float expected;  // o of the target (f = 2 against gates of f = 1)
    };
    const Case cases[] = {
        // count 4, reached 2: ratio 1, o = 2; without the voxel at dx = -2 or +2, 0.75 and 1.5.
        {"interior, dx = -2", 2, 2, 2, 5, {3, 5}, 2.0f},
        {"interior, dx = +2", 2, 2, 3, 6, {3, 5}, 2.0f},
        {"near the first id, dx = -2", 0, 0, 2, 5, {3, 5}, 2.0f},
        {"near the first id, dx = +2", 0, 0, 3, 6, {3, 5}, 2.0f},
        {"near the last id, dx = -2", 4, 4, 2, 5, {3, 5}, 2.0f},
        {"near the last id, dx = +2", 4, 4, 3, 6, {3, 5}, 2.0f},
        // count 3, reached 2: 0.75.
        {"near the last id, no dx = +2", 4, 4, 3, 5, {3, 5}, 1.5f},
    };
    for (const Case& c : cases) {
        g = StripGrid(9, 5, 5);
        for (int x = c.x0; x <= c.x1; ++x) g.set(x, c.y, c.z, 255, 2.0f);
        g.set(4, c.y, c.z, 255, 1.0f);
        auto s = strip();
        std::vector<unsigned int> gates;
        for (unsigned int x : c.gateXs) gates.insert(gates.end(), {x, static_cast<unsigned int>(c.y), static_cast<unsigned int>(c.z)});
        seedGates(*s, gates.data(), static_cast<int>(gates.size()));
        const std::int32_t target = g.id(4, c.y, c.z);
        evaluateVoxel(*s, target);
        EXPECT_EQ(s->voxelFill[static_cast<std::size_t>(target)].flowResistance, c.expected) << c.name;
    }
}

TEST_F(BarFront, GateListedTwiceIsQueuedTwice) {
    bar(2, 6);
    auto s = strip();
    const unsigned int gates[] = {4, 2, 2, 4, 2, 2};
    seedGates(*s, gates, 6);
    ASSERT_EQ(s->front.size(), 2u);
    EXPECT_EQ(s->front.nodes()[0].voxelId, g.id(4, 2, 2));
    EXPECT_EQ(s->front.nodes()[1].voxelId, g.id(4, 2, 2));
    EXPECT_EQ(s->front.nodes()[1].cost, 1.0f);  // against itself at step 0
}

TEST_F(BarFront, GatesOffThePartOrTheGrid) {
    bar(0, 8);
    g.set(0, 1, 0, 255, 2.0f);
    g.set(8, 0, 0, 255, 2.0f);
    struct Case {
        const char* name;
        std::vector<unsigned int> gates;
        std::vector<std::int32_t> seeded;
        int count = -1;  // the gates' size
    };
    const std::int32_t wrapRow = g.id(0, 1, 0), lastOfRow = g.id(8, 0, 0);
    const Case cases[] = {
        {"outside voxel", {1, 1, 1}, {}},
        {"beyond the last layer", {4, 2, 5}, {}},
        {"far outside", {UINT_MAX / 2, 7, 9}, {}},
        {"x past the row names the next row", {9, 0, 0}, {wrapRow}},
        {"32-bit wrap: x = -1, y = 1", {UINT_MAX, 1, 0}, {lastOfRow}},
        {"trailing partial triplet", {4, 2, 2, 5, 2}, {g.id(4, 2, 2)}},
        // A part voxel's coordinates past the count must stay unread.
        {"count 5 of two triplets", {4, 2, 2, 5, 2, 2}, {g.id(4, 2, 2)}, 5},
        {"count 4 of two triplets", {4, 2, 2, 5, 2, 2}, {g.id(4, 2, 2)}, 4},
        {"count 2 of a triplet", {4, 2, 2}, {}, 2},
    };
    for (const Case& c : cases) {
        auto s = strip();
        seedGates(*s, c.gates.data(), c.count >= 0 ? c.count : static_cast<int>(c.gates.size()));
        std::vector<std::int32_t> ids;
        for (std::size_t k = 0; k < s->front.size(); ++k) ids.push_back(s->front.idAt(k));
        EXPECT_EQ(ids, c.seeded) << c.name;
    }
    auto s = strip();
    seedGates(*s, nullptr, 3);
    EXPECT_TRUE(s->front.empty());
}

TEST_F(BarFront, FirstCandidateInScanOrderWinsATie) {
    // All of the grid is part; reached voxels are placed by hand around (4, 2, 2).
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) g.set(x, y, z, 255, 2.0f);
    struct Reached {
        int dx, dy, dz;
        float cost, distance;
    };
    struct Case {
        const char* name;
        std::vector<Reached> reached;
        float distance, cost;
    };
    const Case cases[] = {
        // Both offer 1 + 1: the one at dx = -1 comes first.
        {"dx order", {{-1, 0, 0, 1.0f, 10.0f}, {1, 0, 0, 1.0f, 20.0f}}, 11.0f, 2.0f},
        // dz = -1 precedes dy = -1 (dz is the outer loop).
        {"dz before dy", {{0, -1, 0, 1.0f, 20.0f}, {0, 0, -1, 1.0f, 10.0f}}, 11.0f, 2.0f},
        // The first in scan order sits further along its row than the later one.
        {"earlier row, later dx", {{-1, 1, 0, 1.0f, 20.0f}, {1, 0, -1, 1.0f, 10.0f}}, 10.0f + 1.414f, 1.414f + 1.0f},
        // A strictly cheaper later candidate wins: 1.414 + 0.5 < 1 + 1.
        {"cheaper later", {{-1, 0, 0, 1.0f, 10.0f}, {1, 1, 0, 0.5f, 20.0f}}, 20.0f + 1.414f, 0.5f + 1.414f},
        // Equal offers in one row position of three rows: the outermost row first.
        {"same dx, three rows", {{0, 1, 1, 1.0f, 30.0f}, {0, -1, -1, 1.0f, 10.0f}, {0, 1, -1, 1.0f, 20.0f}},
         10.0f + 1.414f, 1.0f + 1.414f},
        // A NaN cost is never taken, wherever it stands.
        {"NaN cost skipped", {{-1, 0, 0, std::nanf(""), 10.0f}, {1, 0, 0, 1.0f, 20.0f}}, 21.0f, 2.0f},
        // No offer below the starting bound of 1e6: the bound stays, with no step.
        {"nothing under the bound", {{-1, 0, 0, 2e6f, 10.0f}, {2, 2, 2, 1e6f, 10.0f}}, 1e6f, 1e6f},
    };
    for (const Case& c : cases) {
        auto s = strip();
        for (const Reached& r : c.reached) {
            const std::int32_t q = g.id(4 + r.dx, 2 + r.dy, 2 + r.dz);
            VoxelFill& v = s->voxelFill[static_cast<std::size_t>(q)];
            v = VoxelFill{r.distance, r.cost, 1.0f, v.thickness};
            s->addFlags(q, kReachedFlag);
        }
        evaluateVoxel(*s, g.id(4, 2, 2));
        // ratio = 75 / 4 clamped to 1 and average 1: o = f, so the cost is best itself.
        EXPECT_EQ(at(*s, 4).fillDistance, c.distance) << c.name;
        EXPECT_EQ(at(*s, 4).fillCost, c.cost) << c.name;
    }
}

TEST_F(BarFront, ExpandFromQueuesUnreachedNeighboursInScanOrder) {
    for (int z = 1; z <= 3; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 3; x <= 5; ++x) g.set(x, y, z, 255, 2.0f);
    auto s = strip();
    const unsigned int gate[] = {4, 2, 2};
    seedGates(*s, gate, 3);
    s->front.pop();
    expandFrom(*s, g.id(4, 2, 2));
    EXPECT_EQ(s->front.size(), 26u);
    // The first neighbour evaluated, (3, 1, 1), sees only the gate.
    EXPECT_EQ(at(*s, 4).fillDistance, 1.0f);
    const VoxelFill& first = s->voxelFill[static_cast<std::size_t>(g.id(3, 1, 1))];
    EXPECT_EQ(first.fillDistance, 1.0f + 1.732f);
    // Expanding again adds nothing: every neighbour is reached.
    expandFrom(*s, g.id(4, 2, 2));
    EXPECT_EQ(s->front.size(), 26u);
}

TEST(FrozenSkin, OpenChannelRules) {
    StripGrid g(5, 5, 5);
    g.set(2, 2, 2, 255, 3.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 1, 0, test::noSkinMaterial());
    s->mouldTemperature = 300.0;
    s->meltTemperature = 500.0;
    s->diffusivity = 0.25;
    struct Case {
        const char* name;
        double freezeOff, remainingTime;
        double skin;  // expected frozenSkin
        float f;      // expected own resistance for h = 3, referenceLength 2
    };
    const Case cases[] = {
        {"freeze-off at the mould temperature", 300.0, 4.0, 0.0, 2.0f / 3.0f},
        // No skin at all, not 0 times the NaN root of a negative time.
        {"freeze-off at the mould temperature, negative time", 300.0, -1.0, 0.0, 2.0f / 3.0f},
        // theta 0.5: skin = erfinv(0.5) * 2 * sqrt(4 * 0.25) = 0.953...; e = 3 - skin.
        {"open channel", 400.0, 4.0, inverseErf(0.5) * 2.0, static_cast<float>(2.0 / (3.0 - inverseErf(0.5) * 2.0))},
        // skin = 2.86 > 3 / 1.2: one sixth of the wall is open.
        {"thin channel", 400.0, 36.0, inverseErf(0.5) * 6.0, 4.0f},
        {"negative time: NaN skin, thin channel", 400.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 4.0f},
    };
    for (const Case& c : cases) {
        s->freezeOffTemperature = c.freezeOff;
        s->remainingTime = c.remainingTime;
        s->skinKnown = false;  // the thermal constants changed under the cache
        const double skin = frozenSkin(*s, c.freezeOff, c.remainingTime);
        if (std::isnan(c.skin))
            EXPECT_TRUE(std::isnan(skin)) << c.name;
        else
            EXPECT_EQ(skin, c.skin) << c.name;
        s->voxelFlags[static_cast<std::size_t>(g.id(2, 2, 2) >> 2)] = 0;  // unreached again
        s->addFlags(g.id(2, 2, 2), kPartFlag);
        evaluateVoxel(*s, g.id(2, 2, 2));
        const VoxelFill& v = s->voxelFill[static_cast<std::size_t>(g.id(2, 2, 2))];
        EXPECT_EQ(v.flowResistance, c.f) << c.name;
        EXPECT_EQ(v.fillCost, c.f) << c.name;
        EXPECT_EQ(v.fillDistance, 1.0f) << c.name;
    }
}

TEST(OwnResistance, StaysFiniteForUnusableChannels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ownResistance(2.0, 4.0), 0.5f);
    EXPECT_EQ(ownResistance(2.0, 0.0), 1e20f);
    EXPECT_EQ(ownResistance(2.0, -1.0), 1e20f);
    EXPECT_EQ(ownResistance(2.0, nan), 1e20f);
    EXPECT_EQ(ownResistance(1e300, 1e-300), 1e20f);  // quotient not finite
    EXPECT_EQ(ownResistance(1e30, 1e-30), 1e20f);    // beyond the float range
}

TEST(EvaluateVoxel, BlockAtTheGridFacesReadsOnlyInsideTheGrid) {
    // A fully solid 3 x 3 x 3 grid: every block reaches past the faces, and ids
    // that wrap into the next row or layer still count.
    StripGrid g(3, 3, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) g.set(x, y, z, 255, 2.0f);
    auto s = unbuiltStrip(g, 2.0, 1.0, 27, 0, test::noSkinMaterial());
    const unsigned int corner[] = {0, 0, 0};
    seedGates(*s, corner, 3);
    while (!s->front.empty()) expandFrom(*s, s->front.pop().voxelId);
    for (std::size_t i = 0; i < 27; ++i) EXPECT_GT(s->voxelFill[i].fillDistance, 0.9f) << i;
}

}  // namespace
}  // namespace velidor
