// Suggesting gates on the built-in sample housing (about 16 million grid
// voxels): the whole analysis, then candidates screened on the coarse grid and
// the best re-run on the part's own grid. Beside it, one fill on the part's
// grid, the unit the suggestion spends.
#include <benchmark/benchmark.h>

#include "run/analyse.h"
#include "run/gate_suggestion.h"
#include "run/refill.h"

namespace {

using namespace velidor::host;

void BM_SuggestGates(benchmark::State& state) {
    Options options;
    options.quiet = true;
    GateSuggestionSettings settings;
    for (auto _ : state) {
        Progress quiet = Progress::silent();
        Results results = analysePart(options, quiet);
        const GateSuggestion s = suggestGates(results, options, settings, quiet);
        benchmark::DoNotOptimize(s.gates.data());
        state.counters["screened"] = s.screened;
    }
}

void BM_OneFillOnThePartGrid(benchmark::State& state) {
    Options options;
    options.quiet = true;
    Progress quiet = Progress::silent();
    Results results = analysePart(options, quiet);
    for (auto _ : state) {
        runFillAndWeldLines(results, options, quiet);
        benchmark::DoNotOptimize(results.fill.order.data());
    }
}

BENCHMARK(BM_SuggestGates)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneFillOnThePartGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
