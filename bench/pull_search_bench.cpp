// Finding the pull of the built-in sample housing: every candidate direction
// turned, voxelized on the coarse grid and inspected, the best three re-run on
// the part's own grid, on 2 and on 8 threads. Beside it, the search without
// the sphere's points, which shows what the screening of a few costs.
#include <benchmark/benchmark.h>

#include "inspect/pull_search.h"
#include "run/analyse.h"

namespace {

using namespace velidor::host;

void BM_FindPull(benchmark::State& state) {
    Options options;
    options.quiet = true;
    options.threads = static_cast<int>(state.range(0));
    Progress quiet = Progress::silent();
    const PartRead read = readPart(options, quiet);
    PullSearchSettings settings;
    for (auto _ : state) {
        const PullSearch search = searchPull(read, options, settings, quiet);
        benchmark::DoNotOptimize(search.pulls.data());
        state.counters["screened"] = search.screened;
    }
}

void BM_FindPullWithoutSpherePoints(benchmark::State& state) {
    Options options;
    options.quiet = true;
    options.threads = 1;
    Progress quiet = Progress::silent();
    const PartRead read = readPart(options, quiet);
    PullSearchSettings settings;
    settings.spherePoints = 0;
    settings.count = 1;
    for (auto _ : state) {
        // The axes, principal axes and face groups (on the housing, the three axes) and one re-run.
        const PullSearch search = searchPull(read, options, settings, quiet);
        state.counters["screened"] = search.screened;
    }
}

BENCHMARK(BM_FindPull)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindPullWithoutSpherePoints)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
