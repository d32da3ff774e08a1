// Speed of the host's findings read from a fill on the built-in sample housing
// (about 16 million grid voxels): the weld and meld lines from the fronts'
// directions, the cooling wall section and the sink-mark risks, the air traps,
// the whole estimates and the fill's pressure, as the run calls them.
#include <benchmark/benchmark.h>

#include "estimates/compute_estimates.h"
#include "estimates/cooling_wall.h"
#include "estimates/sink_marks.h"
#include "fill/fill_run.h"
#include "fill/materials.h"
#include "fill/meeting_lines.h"
#include "fill/pressure.h"
#include "run/analyse.h"
#include "sample_results.h"

namespace {

using namespace velidor::host;

const Results& sample() { return sampleResults(); }

const std::vector<unsigned int>& positions() {
    static const std::vector<unsigned int> position = fillPositions(sample().grid.part.grid, sample().fill);
    return position;
}

const Resin& resin() {
    static const Resin r = resolveResin(Options());
    return r;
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

void BM_AirTraps(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        const std::vector<AirTrap> traps = findAirTraps({r.read, r.grid, r.thickness, r.fill, &positions()});
        state.counters["traps"] = static_cast<double>(traps.size());
    }
}

void BM_Estimates(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(computeEstimates({r.read, r.grid, r.thickness, r.fill, &positions()}, resin(), EstimateSettings()));
}

void BM_Pressure(benchmark::State& state) {
    const Results& r = sample();
    for (auto _ : state) {
        const FillPressure p =
            computeFillPressure(r.grid, r.thickness, r.fill, resin(), 150.0, &positions(), static_cast<int>(state.range(0)));
        state.counters["gateMPa"] = p.gatePressureMPa;
    }
}

BENCHMARK(BM_MeetingLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoolingWall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SinkRisks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AirTraps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Estimates)->Unit(benchmark::kMillisecond)->Iterations(3);
// On one worker thread and on two.
BENCHMARK(BM_Pressure)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
