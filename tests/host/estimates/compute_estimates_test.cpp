/*
 * Checks the volume, weight, projected area and clamp force from computeEstimates, and the traps
 * from findAirTraps, against values worked by hand. SmallRun holds the inputs of both: each case
 * writes the few fields it needs into a fresh one, then hands all four results over through
 * inputs(). The air trap cases build their fill voxel by voxel with reach().
 */
#include "estimates/compute_estimates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "fill/materials.h"

namespace velidor::host::test {
namespace {

// A 10 x 10 x 10 grid of 0.5 mm voxels from (10, 20, 30), empty until set.
struct SmallRun {
    PartRead read;
    Grid grid;
    ThicknessResult thickness;
    FillResult fill;
    SmallRun() {
        GridPlan& g = grid.part.grid;
        g.gridX = g.gridY = g.gridZ = 10;
        g.voxelSize = 0.5;
        g.origin[0] = 10.0;
        g.origin[1] = 20.0;
        g.origin[2] = 30.0;
        // Both arrays have one entry per voxel, so the grid's three sizes must be set before
        // voxelCount() is asked for.
        grid.part.voxels.assign(g.voxelCount(), kOutsideByte);
        thickness.values.assign(g.voxelCount(), 0.0f);
    }
    std::size_t id(int x, int y, int z) const { return grid.part.grid.id(x, y, z); }
    std::array<double, 3> centre(int x, int y, int z) const { return grid.part.grid.centre(id(x, y, z)); }
    // A part voxel reached by the fill at `cost`.
    void reach(int x, int y, int z, unsigned char byte, float cost) {
        grid.part.voxels[id(x, y, z)] = byte;
        // order and cost run in parallel: entry k of each is the same voxel. They keep the order
        // of the calls, which need not be that of rising cost.
        fill.order.push_back(static_cast<unsigned int>(id(x, y, z)));
        fill.cost.push_back(cost);
    }
    EstimateInputs inputs() const { return {read, grid, thickness, fill}; }
};

TEST(ComputeEstimates, ShotVolumeComesFromTheMeshOnlyWhenItIsClosed) {
    struct Case {
        const char* what;
        long long openEdges, overusedEdges;
        double signedVolume;
        bool fromMesh;
        double volumeCm3;
    } cases[] = {
        {"closed, wound outward", 0, 0, 2500.0, true, 2.5},
        {"an open edge", 1, 0, 2500.0, false, 1.2},
        {"an edge of three triangles", 0, 3, 2500.0, false, 1.2},
        {"closed, wound inward", 0, 0, -2500.0, false, 1.2},
    };
    for (const Case& c : cases) {
        SmallRun run;
        run.read.topology.openEdges = c.openEdges;
        run.read.topology.overusedEdges = c.overusedEdges;
        run.read.topology.signedVolume = c.signedVolume;
        // 1200 mm3 gives 1.2 cm3 and the mesh's 2500 mm3 gives 2.5 cm3, so the result shows which
        // source was used. A negative mesh volume falls back to the voxels too; its sign is not
        // just dropped.
        run.grid.voxelVolume = 1200.0;
        const Estimates e = computeEstimates(run.inputs(), *findResin("PP"), EstimateSettings{});
        EXPECT_EQ(e.volumeFromMesh, c.fromMesh) << c.what;
        EXPECT_DOUBLE_EQ(e.volumeCm3, c.volumeCm3) << c.what;
        // One cm3 at 1 kg/m3 weighs 0.001 g, hence the division by 1000.
        EXPECT_DOUBLE_EQ(e.weightG, c.volumeCm3 * e.solidDensityKgM3 / 1000.0) << c.what;
    }
}

TEST(ComputeEstimates, ClampForceTakesTheAreaProjectedAlongThePullAxis) {
    for (int axis = 0; axis < 3; ++axis) {
        SmallRun run;
        run.grid.projectedArea = {100.0, 200.0, 400.0};
        run.fill.pullAxis = axis;
        EstimateSettings settings;
        settings.cavityPressureMPa = 50.0;
        const Estimates e = computeEstimates(run.inputs(), *findResin("ABS"), settings);
        EXPECT_EQ(e.pullAxis, axis);
        EXPECT_DOUBLE_EQ(e.projectedAreaMm2, run.grid.projectedArea[axis]) << axis;
        // 1 MPa is 1 N/mm2, so 100 mm2 at 50 MPa is 5000 N, or 5 kN; the other two axes give 10
        // and 20 kN.
        EXPECT_DOUBLE_EQ(e.clampForceKN, run.grid.projectedArea[axis] * 50.0 / 1000.0) << axis;
    }
}

// A row of surface voxels along x at y = z = 5 filled in order, its last two
// tied; each case adds one more reached voxel.
TEST(AirTraps, LatestSurfaceVoxelsAmongReachedNeighboursWithinTwo) {
    struct Voxel {
        int x, y, z;
        unsigned char byte;
        float cost;
    };
    struct Case {
        const char* what;
        std::vector<Voxel> extra;
        std::vector<std::pair<std::array<int, 3>, float>> traps;  // voxel and cost, latest first
    } cases[] = {
        {"a tie with a neighbour makes both latest: one trap", {}, {{{7, 5, 5}, 7.0f}}},
        {"a lone reached surface voxel is no trap", {{1, 1, 9, kSurfaceByte, 100.0f}}, {{{7, 5, 5}, 7.0f}}},
        {"with a reached surface neighbour it is one", {{1, 1, 9, kSurfaceByte, 100.0f}, {2, 2, 9, kSurfaceByte, 90.0f}},
         {{{1, 1, 9}, 100.0f}, {{7, 5, 5}, 7.0f}}},
        {"an interior voxel counts for nothing", {{4, 5, 4, kInteriorByte, 50.0f}}, {{{7, 5, 5}, 7.0f}}},
        {"a surface voxel there ends the row's rise", {{4, 5, 4, kSurfaceByte, 50.0f}},
         {{{4, 5, 4}, 50.0f}, {{7, 5, 5}, 7.0f}}},
    };
    for (const Case& c : cases) {
        SmallRun run;
        const float rowCosts[] = {1, 2, 3, 4, 5, 6, 7, 7};
        // The trap of the tied pair is expected at x = 7, the one reached first. The extra voxel
        // at (4, 5, 4) is three steps from it along x and so leaves it a trap.
        for (int x = 1; x <= 8; ++x) run.reach(x, 5, 5, kSurfaceByte, rowCosts[x - 1]);
        for (const Voxel& v : c.extra) run.reach(v.x, v.y, v.z, v.byte, v.cost);
        const std::vector<AirTrap> traps = findAirTraps(run.inputs());
        ASSERT_EQ(traps.size(), c.traps.size()) << c.what;
        float highest = 0.0f;
        // Taken over every reached voxel, interior ones too: with the interior voxel at cost 50,
        // the trap at cost 7 has a share of 7 / 50 = 0.14.
        for (const float cost : run.fill.cost) highest = std::max(highest, cost);
        for (std::size_t k = 0; k < traps.size(); ++k) {
            const auto& [at, cost] = c.traps[k];
            EXPECT_EQ(traps[k].position, run.centre(at[0], at[1], at[2])) << c.what << ", trap " << k;
            EXPECT_EQ(traps[k].fillCost, cost) << c.what << ", trap " << k;
            EXPECT_DOUBLE_EQ(traps[k].fillShare, cost / highest) << c.what << ", trap " << k;
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
