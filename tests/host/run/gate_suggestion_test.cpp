#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
}  // namespace velidor::host::test
