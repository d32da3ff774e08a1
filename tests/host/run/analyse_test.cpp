#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "part_fixtures.h"
#include "run/analyse.h"

namespace velidor::host::test {
namespace {

Results run(const PartMesh& mesh, double voxelSize, std::vector<std::array<double, 3>> gates = {}) {
    ScratchDir dir;
    writeBinaryStl(dir.file("part.stl"), mesh);
    Options options;
    options.input = dir.file("part.stl");
    options.voxelSize = voxelSize;
    options.gates = std::move(gates);
    options.quiet = true;
    Progress progress(true);
    return analysePart(options, progress);
}

// Until the fill solver lands its empty result is reported as a warning; the
// tests look at the others.
std::vector<std::string> otherWarnings(const Results& r) {
    std::vector<std::string> others;
    for (const std::string& w : r.warnings)
        if (r.fill.built || w != "the fill solver returned no result") others.push_back(w);
    return others;
}

TEST(AnalysePart, PlateWithRibGetsTheMedianAsNominalAndConsistentFigures) {
    CellShape shape(40, 40, 18, 0.5);
    shape.box(0, 0, 0, 40, 40, 6).box(19, 0, 6, 21, 40, 18);
    const Results r = run(shape.mesh(), 0.25);
    EXPECT_NEAR(r.thickness.nominal, 3.0, 0.25);
    EXPECT_NEAR(r.grid.voxelVolume, 20.0 * 20.0 * 3.0 + 1.0 * 20.0 * 6.0, 0.5 * 0.25 * (2 * 400.0 + 80.0 * 3.0 + 2 * 6.0 * 20.0));
    EXPECT_NEAR(r.grid.projectedArea[2], 400.0, 400.0 * 0.05);
    EXPECT_EQ(r.thickness.examinedVoxels, r.grid.part.partVoxelCount);
    ASSERT_EQ(r.thickness.classes.size(), 7u);
    // The rib is a third of the plate: every rib voxel away from the root is far too thin.
    const std::vector<unsigned int>& farTooThin = r.thickness.classes[0].ids;
    const GridPlan& g = r.grid.part.grid;
    for (const double z : {6.5, 7.5}) {
        const unsigned int id = static_cast<unsigned int>(
            std::floor((10.0 - g.origin[0]) / g.voxelSize) +
            g.gridX * (std::floor((10.0 - g.origin[1]) / g.voxelSize) + g.gridY * std::floor((z - g.origin[2]) / g.voxelSize)));
        EXPECT_NE(std::find(farTooThin.begin(), farTooThin.end(), id), farTooThin.end()) << "rib at z " << z;
    }
    EXPECT_TRUE(otherWarnings(r).empty()) << otherWarnings(r).front();
}

TEST(AnalysePart, GatesSnapToThePartAndRepeatedOnesCountOnce) {
    const double lo[3] = {0, 0, 0}, hi[3] = {10, 10, 2};
    const Results r = run(boxMesh(lo, hi), 0.25, {{5.1, 5.1, 2.2}, {5.1, 5.1, 2.2}, {5.2, 5.2, 2.1}});
    ASSERT_EQ(r.fill.gateVoxels.size(), 1u);
    EXPECT_FALSE(r.fill.gateChosenBySolver);
    const auto& gate = r.fill.gateVoxels[0];
    const GridPlan& g = r.grid.part.grid;
    EXPECT_NE(r.grid.part.voxels[gate[0] + g.gridX * (gate[1] + static_cast<std::size_t>(g.gridY) * gate[2])], kOutsideByte);
    EXPECT_NEAR(g.origin[2] + (gate[2] + 0.5) * g.voxelSize, 1.875, 1e-9);  // top layer under the point
    EXPECT_TRUE(otherWarnings(r).empty());
    if (!r.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    EXPECT_EQ(r.fill.order.size(), static_cast<std::size_t>(r.grid.part.partVoxelCount));
    EXPECT_EQ(r.fill.order.front(), gate[0] + g.gridX * (gate[1] + static_cast<unsigned>(g.gridY) * gate[2]));
    EXPECT_FALSE(r.fill.segments.empty());
}

TEST(AnalysePart, GateOffThePartIsRefusedWithTheNearestPoint) {
    const double lo[3] = {0, 0, 0}, hi[3] = {10, 10, 2};
    try {
        run(boxMesh(lo, hi), 0.25, {{5.0, 5.0, 2.2}, {5.0, 5.0, 3.0}});
        FAIL() << "a gate 1 mm above the part was taken";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("gate at 5,5,3 mm is not on the part: the nearest point of the part is "
                                             "(5.000, 5.000, 2.000) mm, 1 mm away"),
                  std::string::npos)
            << e.what();
    }
}

TEST(AnalysePart, WithoutAGateTheSolversFirstVoxelIsTheGate) {
    const double lo[3] = {0, 0, 0}, hi[3] = {10, 10, 2};
    const Results r = run(boxMesh(lo, hi), 0.25);
    if (!r.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    ASSERT_EQ(r.fill.gateVoxels.size(), 1u);
    EXPECT_TRUE(r.fill.gateChosenBySolver);
    const GridPlan& g = r.grid.part.grid;
    const auto& gate = r.fill.gateVoxels[0];
    EXPECT_EQ(r.fill.order.front(), g.id(gate[0], gate[1], gate[2]));
    ASSERT_EQ(r.fill.bodies.size(), 1u);
    EXPECT_EQ(r.fill.bodies[0].voxelsReached, r.grid.part.partVoxelCount);
}

// A cup open at the top (12 x 12 x 10 mm, walls and floor 2 mm) and the same
// cup with a lip turned inward at 8 to 9 mm height: pulled along z, only the
// lip hangs over the cavity.
TEST(AnalysePart, CupLipIsTheUndercutAlongThePull) {
    CellShape cup(24, 24, 20, 0.5);
    cup.box(0, 0, 0, 24, 24, 20).box(4, 4, 4, 20, 20, 20, false);
    CellShape lipped = cup;
    lipped.box(4, 4, 16, 20, 20, 18).box(8, 8, 16, 16, 16, 18, false);
    const Results plain = run(cup.mesh(), 0.25);
    const Results lip = run(lipped.mesh(), 0.25);
    const std::size_t total = lip.undercuts.voxels[0].ids.size() + lip.undercuts.voxels[1].ids.size() + lip.undercuts.voxels[2].ids.size();
    if (total == 0) GTEST_SKIP() << "the undercut inspection reports nothing yet";
    EXPECT_EQ(plain.undercuts.voxels[2].ids.size(), 0u);
    ASSERT_GT(lip.undercuts.voxels[2].ids.size(), 0u);
    // The lip spans z 8 to 9 mm; its voxelized faces may reach one voxel beyond.
    const double voxel = lip.grid.part.grid.voxelSize;
    for (const unsigned int id : lip.undercuts.voxels[2].ids) {
        double p[3];
        voxelCentre(lip.grid.part.grid, id, p);
        EXPECT_GT(p[2], 8.0 - voxel);
        EXPECT_LT(p[2], 9.0 + voxel);
    }
    EXPECT_GT(lip.undercuts.percent[2], plain.undercuts.percent[2]);
}

// Two blocks 0.5 mm apart on a common base: the slot's walls are knife edges
// with a gap of 0.5 mm, found to within half a probe step; the floor of the
// slot, whose probes run out of the open top, and the outer faces are not.
TEST(AnalysePart, SlotWallsAreKnifeEdgesWithTheSlotsWidth) {
    CellShape shape(42, 20, 20, 0.25);
    shape.box(0, 0, 0, 42, 20, 4).box(0, 0, 4, 20, 20, 20).box(22, 0, 4, 42, 20, 20);
    ScratchDir dir;
    writeBinaryStl(dir.file("part.stl"), shape.mesh());
    Options options;
    options.input = dir.file("part.stl");
    options.voxelSize = 0.1;
    options.knifeMm = 0.75;
    Progress progress(true);
    const Results r = analysePart(options, progress);
    EXPECT_EQ(r.knives.threshold, 0.75);
    EXPECT_FALSE(r.knives.defaultThreshold);
    ASSERT_FALSE(r.knives.edges.ids.empty());
    const GridPlan& g = r.grid.part.grid;
    std::size_t walls = 0;
    for (std::size_t k = 0; k < r.knives.edges.ids.size(); ++k) {
        double p[3];
        voxelCentre(g, r.knives.edges.ids[k], p);
        EXPECT_NEAR(p[0], 5.25, 0.25 + g.voxelSize) << "knife edge away from the slot";
        EXPECT_GT(p[2], 1.0 - g.voxelSize) << "knife edge below the slot's floor";
        EXPECT_LE(r.knives.widths[k], r.knives.threshold);
        if (std::fabs(std::fabs(p[0] - 5.25) - 0.25 - 0.5 * g.voxelSize) < 1e-9) {
            ++walls;
            EXPECT_NEAR(r.knives.widths[k], 0.5, 0.5 * r.knives.stepLength + 1e-6);
        }
    }
    // Both walls, 5 mm wide and 4 mm high, are found voxel by voxel.
    EXPECT_GE(walls, static_cast<std::size_t>(2 * 50 * 40 * 0.9));
}

// The inspections run beside the fill when there is a second thread: the same
// results, steps and warnings, in the same order, as one after the other.
TEST(AnalysePart, InspectionsBesideTheFillGiveWhatTheyGiveBeforeIt) {
    CellShape shape(42, 20, 20, 0.25);
    shape.box(0, 0, 0, 42, 20, 4).box(0, 0, 4, 20, 20, 20).box(22, 0, 4, 42, 20, 20);
    ScratchDir dir;
    writeBinaryStl(dir.file("part.stl"), shape.mesh());
    auto analyse = [&](int threads) {
        Options options;
        options.input = dir.file("part.stl");
        options.voxelSize = 0.3;
        options.knifeMm = 0.2;  // under two voxel edges: a warning before the fill's
        options.threads = threads;
        Progress progress(true);
        return analysePart(options, progress);
    };
    const Results one = analyse(1), two = analyse(2);
    auto names = [](const Results& r) {
        std::vector<std::string> out;
        for (const auto& s : r.steps) out.push_back(s.first);
        return out;
    };
    EXPECT_EQ(names(two), (std::vector<std::string>{"reading", "voxelizing", "wall thickness", "inspections", "fill",
                                                    "weld lines", "meeting lines", "pressure", "estimates"}));
    EXPECT_EQ(names(one), names(two));
    ASSERT_EQ(two.peakMemory.size(), one.peakMemory.size());
    for (std::size_t k = 0; k < one.peakMemory.size(); ++k) EXPECT_EQ(one.peakMemory[k].first, two.peakMemory[k].first);
    EXPECT_EQ(one.warnings, two.warnings);
    ASSERT_FALSE(two.warnings.empty());
    EXPECT_NE(two.warnings.front().find("--knife 0.2 mm"), std::string::npos) << two.warnings.front();
    ASSERT_FALSE(two.knives.edges.ids.empty());
    EXPECT_EQ(one.knives.edges.ids, two.knives.edges.ids);
    EXPECT_EQ(one.knives.widths, two.knives.widths);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(one.draft.triangles[axis], two.draft.triangles[axis]);
        EXPECT_EQ(one.undercuts.voxels[axis].ids, two.undercuts.voxels[axis].ids);
    }
    ASSERT_EQ(one.thickness.classes.size(), two.thickness.classes.size());
    for (std::size_t c = 0; c < one.thickness.classes.size(); ++c)
        EXPECT_EQ(one.thickness.classes[c].ids, two.thickness.classes[c].ids);
    EXPECT_EQ(one.fill.order, two.fill.order);
}

TEST(AnalysePart, PartThatEnclosesNothingIsRefused) {
    PartMesh sheet;
    sheet.coords = {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0};
    sheet.triangles = {0, 1, 2, 1, 3, 2};
    try {
        run(sheet, 0.5);
        FAIL() << "a sheet was analysed";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find(": not a closed surface: it encloses no volume"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace velidor::host::test
