/*
 * Checks that filling an analysed part again from other gates gives the same results as a new
 * analysis with those gates, and that a refused refill changes none of the compared results.
 * analysed runs the whole analysis on two separate plates, runFillAndWeldLines then updates those
 * Results in place, and expectSameFill compares them with a fresh analysis or with a copy taken
 * before. Both sides need the same voxel size, because the comparison goes voxel by voxel.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/input_error.h"
#include "part_fixtures.h"
#include "run/analyse.h"
#include "run/refill.h"

namespace velidor::host::test {
namespace {

using Gates = std::vector<std::array<double, 3>>;

// Two plates 2 mm thick side by side, 1 mm apart: the first (12 x 6 mm) with a
// hole, the second (6 x 6 mm) a body of its own.
PartMesh twoPlates() {
    CellShape shape(40, 12, 4, 0.5);
    // The figures are cells of 0.5 mm. Cells 9 to 13 by 4 to 8 cut a hole of 2 x 2 mm through the
    // full height, cells 24 to 26 are the gap of 1 mm, and the last box spans x 13 to 20 mm.
    shape.box(0, 0, 0, 24, 12, 4).box(9, 4, 0, 13, 8, 4, false).box(26, 0, 0, 40, 12, 4);
    return shape.mesh();
}

// Gates at either end of the first plate, whose fronts meet between them, and on the second.
const std::array<double, 3> kFirstPlate{0.5, 3.0, 1.0}, kFirstPlateEnd{11.5, 3.0, 1.0}, kSecondPlate{19.5, 3.0, 1.0};

Options fillOptions(double voxelSize, int threads, Gates gates) {
    Options options;
    options.voxelSize = voxelSize;
    options.threads = threads;
    options.quiet = true;
    options.gates = std::move(gates);
    return options;
}

Results analysed(const Options& options) {
    Progress progress = Progress::silent();
    return analyseMesh(options, twoPlates(), "plates", progress);
}

// Costs, resistances and pressures are compared exactly, without a tolerance: a refill has to
// arrive at the very same numbers.
void expectSameFill(const Results& refilled, const Results& fresh) {
    EXPECT_EQ(refilled.fill.gateVoxels, fresh.fill.gateVoxels);
    EXPECT_EQ(refilled.fill.order, fresh.fill.order);
    EXPECT_EQ(refilled.fill.cost, fresh.fill.cost);
    EXPECT_EQ(refilled.fill.flowResistance, fresh.fill.flowResistance);
    // The loop below indexes both lists, so unequal sizes must stop here. ASSERT leaves this
    // helper but not the test that called it.
    ASSERT_EQ(refilled.fill.bodies.size(), fresh.fill.bodies.size());
    for (std::size_t b = 0; b < fresh.fill.bodies.size(); ++b)
        EXPECT_EQ(refilled.fill.bodies[b].voxelsReached, fresh.fill.bodies[b].voxelsReached) << "body " << b;
    EXPECT_EQ(refilled.weld.ids, fresh.weld.ids);
    EXPECT_EQ(refilled.weld.lines.size(), fresh.weld.lines.size());
    EXPECT_EQ(refilled.pressure.pressure, fresh.pressure.pressure);
    EXPECT_EQ(refilled.pressure.gatePressureMPa, fresh.pressure.gatePressureMPa);
    EXPECT_EQ(refilled.estimates.coolingSeconds, fresh.estimates.coolingSeconds);
    ASSERT_EQ(refilled.estimates.airTraps.size(), fresh.estimates.airTraps.size());
    for (std::size_t k = 0; k < fresh.estimates.airTraps.size(); ++k)
        EXPECT_EQ(refilled.estimates.airTraps[k].voxel, fresh.estimates.airTraps[k].voxel) << "air trap " << k;
}

// The refill keeps the part's bodies from the first fill and runs the pressure,
// the estimates and the weld lines at once (on one thread: one after another).
TEST(Refill, NewGatesGiveWhatAFreshAnalysisWithThemGives) {
    // 0.5 mm is the size of the cells the plates are built from; 0.3 mm does not divide their
    // thickness of 2 mm evenly.
    for (const double voxel : {0.5, 0.3})
        for (const int threads : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "voxel " << voxel << " mm, threads " << threads);
            Results r = analysed(fillOptions(voxel, threads, {kFirstPlate}));
            ASSERT_EQ(r.fill.bodies.size(), 2u);
            // With its one gate on the first plate, the first fill never reaches the second. The
            // refill therefore has to fill a body that had no result yet, as well as replace the
            // results of the other.
            EXPECT_EQ(r.fill.bodies[1].voxelsReached, 0);
            Progress progress = Progress::silent();
            // The gates are given in the same order as for the fresh analysis below, since
            // gateVoxels is compared as a list.
            runFillAndWeldLines(r, fillOptions(voxel, threads, {kSecondPlate, kFirstPlate, kFirstPlateEnd}), progress);
            const Results fresh = analysed(fillOptions(voxel, threads, {kSecondPlate, kFirstPlate, kFirstPlateEnd}));
            ASSERT_TRUE(fresh.fill.built);
            // Each plate has a gate now, so every voxel of the part is in the fill order. This and
            // the checks around it keep the comparison from passing on two empty results.
            EXPECT_EQ(fresh.fill.order.size(), static_cast<std::size_t>(fresh.grid.part.partVoxelCount));
            EXPECT_FALSE(fresh.weld.ids.empty()) << "the fronts meet between the gates";
            EXPECT_TRUE(fresh.pressure.computed);
            expectSameFill(r, fresh);
        }
}

TEST(Refill, RefusedRefillLeavesTheFillBefore) {
    for (const int threads : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        Results r = analysed(fillOptions(0.5, threads, {kFirstPlate}));
        // A copy, because runFillAndWeldLines works on r itself.
        const Results before = r;
        // At z 30 mm the gate is far above the plates, which are 2 mm thick.
        Options offThePart = fillOptions(0.5, threads, {{kFirstPlate[0], kFirstPlate[1], 30.0}});
        // This gate is on the part, so the unknown material is what gets the refill refused.
        Options unknownMaterial = fillOptions(0.5, threads, {kSecondPlate});
        unknownMaterial.material = "no such grade";
        // Both refusals act on the same r, and the comparison after each one shows which of them
        // changed it.
        for (const Options& refused : {offThePart, unknownMaterial}) {
            Progress progress = Progress::silent();
            EXPECT_THROW(runFillAndWeldLines(r, refused, progress), InputError);
            expectSameFill(r, before);
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
