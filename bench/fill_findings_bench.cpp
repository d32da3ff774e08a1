// Speed of the host's findings read from a fill on the built-in sample housing
// (about 16 million grid voxels): the weld and meld lines from the fronts'
// directions, the cooling wall section and the sink-mark risks.
#include <benchmark/benchmark.h>

#include "estimates/cooling_wall.h"
#include "estimates/sink_marks.h"
#include "fill/meeting_lines.h"
#include "run/analyse.h"

namespace {

using namespace velidor::host;

const Results& sample() {
    static const Results results = [] {
        Options options;
        options.quiet = true;
        Progress quiet(true);
        return analysePart(options, quiet);
    }();
    return results;
}

void BM_MeetingLines(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        WeldLines weld;
        findMeetingLines(r.grid.part, r.fill, r.thickness.nominal, weld);
        state.counters["lines"] = static_cast<double>(weld.lines.size());
    }
}

void BM_CoolingWall(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) benchmark::DoNotOptimize(thickestWallSection(r.grid.part, r.thickness.values, r.thickness.nominal));
}

void BM_SinkRisks(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        int corners = 0;
        const std::vector<SinkRisk> risks =
            findSinkRisks(r.grid.part, r.read.mesh, r.thickness.values, r.thickness.nominal, 0.6, corners);
        state.counters["risks"] = static_cast<double>(risks.size());
    }
}

BENCHMARK(BM_MeetingLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoolingWall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinkRisks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
