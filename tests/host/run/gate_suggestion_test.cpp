#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "part_fixtures.h"
#include "run/gate_suggestion.h"

namespace velidor::host::test {
namespace {

// A plate of 20 x 16 x 2 mm on 0.5 mm voxels: a suggestion in well under a second.
struct Plate {
    ScratchDir dir;
    Options options;
    Results results;
    Plate() {
        const double lo[3] = {0, 0, 0}, hi[3] = {20, 16, 2};
        writeBinaryStl(dir.file("plate.stl"), boxMesh(lo, hi));
        options.input = dir.file("plate.stl");
        options.voxelSize = 0.5;
        options.quiet = true;
        Progress progress(true);
        results = analysePart(options, progress);
    }
};

// Stopping after a few fill runs, or before any, leaves a suggestion marked
// as incomplete; a callback that never stops changes nothing.
TEST(GateSuggestion, CancelledStopsBetweenFillRuns) {
    Plate plate;
    if (!plate.results.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    GateSuggestionSettings settings;
    settings.candidates = 12;
    Progress progress(true);
    Results copy = plate.results;
    const GateSuggestion full = suggestGates(copy, plate.options, settings, progress);
    ASSERT_FALSE(full.cancelled);
    ASSERT_EQ(full.gates.size(), 3u);

    for (const int allowed : {0, 4, 13}) {
        SCOPED_TRACE(allowed);
        std::atomic<int> asked{0};
        GateSuggestionSettings stopping = settings;
        stopping.cancelled = [&asked, allowed] { return asked++ >= allowed; };
        Results again = plate.results;
        const GateSuggestion cut = suggestGates(again, plate.options, stopping, progress);
        EXPECT_TRUE(cut.cancelled);
        EXPECT_TRUE(cut.gates.empty());
    }

    GateSuggestionSettings never = settings;
    never.cancelled = [] { return false; };
    Results again = plate.results;
    const GateSuggestion same = suggestGates(again, plate.options, never, progress);
    EXPECT_FALSE(same.cancelled);
    ASSERT_EQ(same.gates.size(), full.gates.size());
    for (std::size_t k = 0; k < same.gates.size(); ++k) {
        EXPECT_EQ(same.gates[k].position, full.gates[k].position);
        EXPECT_EQ(same.gates[k].score, full.gates[k].score);
    }
}

// Each suggested gate's weldRegions is the number of weld and meld lines the
// report of a run from that gate lists (not the solver's raw regions).
TEST(GateSuggestion, WeldRegionsCountTheLinesOfARunFromTheGate) {
    ScratchDir dir;
    CellShape ring(40, 32, 4, 0.5);
    ring.box(0, 0, 0, 40, 32, 4).box(14, 10, 0, 26, 22, 4, false);  // a 20 x 16 x 2 mm plate, a 6 x 6 mm hole
    writeBinaryStl(dir.file("ring.stl"), ring.mesh());
    Options options;
    options.input = dir.file("ring.stl");
    options.voxelSize = 0.5;
    options.quiet = true;
    Progress progress(true);
    Results results = analysePart(options, progress);
    if (!results.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    GateSuggestionSettings settings;
    settings.candidates = 8;
    const GateSuggestion suggestion = suggestGates(results, options, settings, progress);
    ASSERT_FALSE(suggestion.gates.empty());
    bool linesDifferFromRegions = false;
    for (const GateCandidate& gate : suggestion.gates) {
        Options from = options;
        from.gates = {gate.position};
        const Results run = analysePart(from, progress);
        EXPECT_EQ(gate.weldRegions, static_cast<int>(run.weld.lines.size()));
        linesDifferFromRegions = linesDifferFromRegions || run.weld.lines.size() != run.weld.regions.size();
    }
    EXPECT_TRUE(linesDifferFromRegions) << "the fixture tells lines from regions for no gate";
}

// The first candidate is the reachable surface voxel nearest the part's centroid: on the plate, one of
// those over its middle, 0.75 mm from the centroid in z.
TEST(GateSuggestion, FirstCandidateNearestTheCentroid) {
    Plate plate;
    const GateScreening plan = prepareGateScreening(plate.results, plate.options, 8);
    ASSERT_FALSE(plan.coarse);
    ASSERT_FALSE(plan.candidates.empty());
    const std::array<double, 3> first = plan.candidates.front().position, centroid = {10.0, 8.0, 1.0};
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) d2 += (first[k] - centroid[k]) * (first[k] - centroid[k]);
    EXPECT_NEAR(std::sqrt(d2), std::sqrt(0.25 * 0.25 * 2 + 0.75 * 0.75), 1e-9);
}

// The score: 100 x the share reached x (0.6 balance + 0.25 weld + 0.15 wall), the weld term
// 1 / (1 + weld length / the part's diagonal). Of four screened candidates the best three are re-run on the
// part's grid, so the one scored lowest is missing from the suggestion. Each case: two candidates
// scoring 100, and two (A above B) that a wrong weight, a weld length not against the diagonal, or a score
// not scaled by the share reached would turn round.
TEST(GateSuggestion, ScreenedScoresPickTheCandidatesReRun) {
    Plate plate;
    if (!plate.results.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    const double thickest = plate.results.thickness.values[plate.results.thickness.thickestId];
    const double diagonal = std::sqrt(20.0 * 20.0 + 16.0 * 16.0 + 2.0 * 2.0);
    auto candidate = [&](double cost, double reached, double weldMm, double wall) {
        GateCandidate c;
        c.maxFillCost = cost;
        c.reachedShare = reached;
        c.weldLengthMm = weldMm;
        c.gateWallMm = wall * thickest;
        return c;
    };
    struct Case {
        const char* what;
        GateCandidate above, below;
    } cases[] = {
        // 60 against 12 + 25 + 15 = 52.
        {"balance weighs 0.6", candidate(10, 1, 1e12, 0), candidate(50, 1, 0, 1)},
        // 60 + 12.5 + 15 = 87.5 against 60 + 25 = 85.
        {"weld length against the diagonal", candidate(10, 1, diagonal, 1), candidate(10, 1, 0, 0)},
        // 12 + 25 + 15 = 52 against half of 100.
        {"scaled by the share reached", candidate(50, 1, 0, 1), candidate(10, 0.5, 0, 1)},
    };
    const std::array<double, 3> positions[4] = {{2.25, 2.25, 1.75}, {17.75, 2.25, 1.75}, {2.25, 13.75, 1.75}, {17.75, 13.75, 1.75}};
    const GateScreening plan = prepareGateScreening(plate.results, plate.options, 4);
    GateSuggestionSettings settings;
    settings.count = 3;
    Progress progress(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GateCandidate> screened = {candidate(10, 1, 0, 1), c.below, c.above, candidate(10, 1, 0, 1)};
        for (std::size_t k = 0; k < screened.size(); ++k) screened[k].position = positions[k];
        Results run = plate.results;
        const GateSuggestion s = finishGateSuggestion(run, plate.options, plan, screened, settings, progress);
        ASSERT_EQ(s.gates.size(), 3u);
        auto listed = [&](const std::array<double, 3>& p) {
            return std::any_of(s.gates.begin(), s.gates.end(), [&](const GateCandidate& g) { return g.position == p; });
        };
        EXPECT_TRUE(listed(positions[2]));
        EXPECT_FALSE(listed(positions[1]));
    }
}

// A 20 x 16 x 3 mm plate with a 6 x 6 mm hole, 2 mm thin behind it, gated at its front: a weld line behind
// the hole, on the thin wall, and meld lines. The candidate counts every line's voxels and those on walls
// under 0.8 of the nominal, and its weld length takes meld lines at half and doubles the share on thin walls.
TEST(GateSuggestion, MeasuredWeldLengthWeighsMeldLinesAndThinWalls) {
    ScratchDir dir;
    CellShape ring(40, 32, 6, 0.5);
    ring.box(0, 0, 0, 40, 32, 6).box(14, 10, 0, 26, 22, 6, false).box(26, 0, 4, 40, 32, 6, false);
    writeBinaryStl(dir.file("thin_behind_hole.stl"), ring.mesh());
    Options options;
    options.input = dir.file("thin_behind_hole.stl");
    options.voxelSize = 0.5;
    options.quiet = true;
    Progress progress(true);
    Results run = analysePart(options, progress);
    if (!run.fill.built) GTEST_SKIP() << "the fill solver returns no result yet";
    ASSERT_NEAR(run.thickness.nominal, 3.0, 0.3);
    GateCandidate gate;
    gate.position = {0.25, 8.25, 1.25};
    const GateCandidate m = screenGateCandidate(run, options, gate);
    const double thin = 0.8 * run.thickness.nominal;
    int voxels = 0, thinVoxels = 0;
    double length = 0.0;
    bool thinWeld = false, meld = false;
    for (const WeldLine& line : run.weld.lines) {
        int onThin = 0;
        for (const unsigned int id : line.ids) onThin += run.thickness.values[id] < thin;
        voxels += line.voxelCount;
        thinVoxels += onThin;
        length += line.length * (line.weld ? 1.0 : 0.5) * (1.0 + static_cast<double>(onThin) / line.voxelCount);
        thinWeld = thinWeld || (line.weld && onThin == line.voxelCount && line.extent.lo[0] >= 13.0 - 0.5);
        meld = meld || !line.weld;
    }
    ASSERT_TRUE(thinWeld && meld) << run.weld.lines.size() << " line(s)";
    EXPECT_EQ(m.weldRegions, static_cast<int>(run.weld.lines.size()));
    EXPECT_EQ(m.weldVoxels, voxels);
    EXPECT_EQ(m.thinWallWeldVoxels, thinVoxels);
    EXPECT_NEAR(m.weldLengthMm, length, 1e-9 * length);
}

}  // namespace
}  // namespace velidor::host::test
