// BuildStrip on a ~16-million-voxel housing gated at one point, next to a plain
// single-source Dijkstra over the same part voxels (26 neighbours, Euclidean
// steps, binary heap with lazy deletion): the fill does a 5x5x5 evaluation per
// voxel on top of a shortest-path search. BM_BuildStripMemory reports the
// library's peak resident memory during one build beyond the host's arrays;
// BM_PageHandover what fresh memory costs the machine, which first runs pay.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <queue>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

namespace api = VelidorInteractiveSolver;

// Grid sizes by benchmark argument: 0 = ~16M voxels, 1 = ~131M voxels, 2 = 256k
// voxels (whose fill data fits in the processor's caches); walls of 5 voxels.
const velidor::sample::SamplePart& part(int size) {
    static std::map<int, velidor::sample::SamplePart> parts;
    auto it = parts.find(size);
    if (it == parts.end()) {
        it = parts.emplace(size, size == 0   ? velidor::sample::makeHousing(320, 256, 200, 0.25, false, 5)
                                 : size == 1 ? velidor::sample::makeHousing(640, 512, 400, 0.125, false, 5)
                                             : velidor::sample::makeHousing(80, 64, 50, 1.0, false, 5))
                 .first;
    }
    return it->second;
}

// Silences the freeze-off line while the benchmark runs.
struct QuietCout {
    std::ostringstream sink;
    std::streambuf* old;
    QuietCout() : old(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietCout() { std::cout.rdbuf(old); }
};

VoxelMeshStrip* build(velidor::sample::SamplePart& p, int& segments) {
    Material mat = velidor::sample::sampleMelt();
    const std::int32_t g = velidor::sample::floorGateBelowCentre(p);
    unsigned int gates[3] = {static_cast<unsigned int>(g % p.gridX), static_cast<unsigned int>((g / p.gridX) % p.gridY),
                             static_cast<unsigned int>(g / (p.gridX * p.gridY))};
    const double referenceThickness = 10.0;
    return api::BuildStrip(p.voxels.data(), referenceThickness, p.voxelSize, p.gridX, p.gridY, p.gridZ,
                           p.thickness.data(), p.partVoxelCount, &mat, 1.5, 2, segments, gates, 3);
}

void BM_BuildStrip(benchmark::State& state) {
    velidor::sample::SamplePart p = part(static_cast<int>(state.range(0)));
    QuietCout quiet;
    int segments = 0;
    for (auto _ : state) {
        VoxelMeshStrip* s = build(p, segments);
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        api::ReleseStrip(s);
        state.ResumeTiming();
    }
    state.counters["gridVoxels"] = static_cast<double>(p.voxels.size());
    state.counters["partVoxels"] = p.partVoxelCount;
    state.counters["segments"] = segments;
    state.counters["partVoxels/s"] =
        benchmark::Counter(static_cast<double>(p.partVoxelCount), benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline: Dijkstra from the same gate over the part voxels.
void BM_DijkstraBaseline(benchmark::State& state) {
    const velidor::sample::SamplePart& p = part(static_cast<int>(state.range(0)));
    const std::int64_t gx = p.gridX, gxy = gx * p.gridY;
    std::int64_t offset[26];
    float step[26];
    int k = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                offset[k] = dx + dy * gx + dz * gxy;
                step[k++] = std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
            }
    const std::int32_t gate = velidor::sample::floorGateBelowCentre(p);
    std::size_t settled = 0;
    for (auto _ : state) {
        // The sample part keeps a two-voxel empty margin: no neighbour leaves the grid.
        std::vector<float> dist(p.voxels.size(), std::numeric_limits<float>::infinity());
        using Entry = std::pair<float, std::int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
        dist[static_cast<std::size_t>(gate)] = 0.0f;
        heap.push({0.0f, gate});
        settled = 0;
        while (!heap.empty()) {
            const Entry e = heap.top();
            heap.pop();
            if (e.first > dist[static_cast<std::size_t>(e.second)]) continue;  // stale entry
            ++settled;
            for (int n = 0; n < 26; ++n) {
                const std::int64_t q = e.second + offset[n];
                if (p.voxels[static_cast<std::size_t>(q)] < 240) continue;
                const float d = e.first + step[n];
                if (d < dist[static_cast<std::size_t>(q)]) {
                    dist[static_cast<std::size_t>(q)] = d;
                    heap.push({d, static_cast<std::int32_t>(q)});
                }
            }
        }
        benchmark::DoNotOptimize(dist.data());
    }
    state.counters["settled"] = static_cast<double>(settled);
    state.counters["partVoxels/s"] =
        benchmark::Counter(static_cast<double>(p.partVoxelCount), benchmark::Counter::kIsIterationInvariantRate);
}

long procStatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory of one build (VmHWM reset through clear_refs) minus the
// resident memory before it; compared with 6 bytes per grid voxel plus 24 per
// part voxel.
void BM_BuildStripMemory(benchmark::State& state) {
    velidor::sample::SamplePart p = part(static_cast<int>(state.range(0)));
    QuietCout quiet;
    double peakBytes = -1.0;
    for (auto _ : state) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long before = procStatusKiB("VmRSS:");
        int segments = 0;
        VoxelMeshStrip* s = build(p, segments);
        const long peak = procStatusKiB("VmHWM:");
        api::ReleseStrip(s);
        if (before >= 0 && peak >= 0) peakBytes = 1024.0 * static_cast<double>(peak - before);
    }
    const double budget = 6.0 * static_cast<double>(p.voxels.size()) + 24.0 * p.partVoxelCount;
    state.counters["peakMiB"] = peakBytes / (1024.0 * 1024.0);
    state.counters["budgetMiB"] = budget / (1024.0 * 1024.0);
    state.counters["peak/budget"] = peakBytes / budget;
    state.counters["bytes/gridVoxel"] = peakBytes / static_cast<double>(p.voxels.size());
}

#if defined(__linux__)
// What handing over fresh memory costs this machine, on small and on huge
// pages: a first build writes its records (about 45 MiB on the 16M grid, 210
// MiB on the 131M one) for the first time, on huge pages. A virtual machine
// that gives freed 2 MiB blocks back to its host hands fresh huge pages over
// several times slower than small ones; memory freed a moment before comes
// back faster on huge pages. Arguments: MiB, huge pages (0/1).
void BM_PageHandover(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    for (auto _ : state) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        if (state.range(1) != 0) madvise(p, bytes, MADV_HUGEPAGE);
        volatile char* c = static_cast<volatile char*>(p);
        for (std::size_t i = 0; i < bytes; i += 4096) c[i] = 1;
        state.PauseTiming();
        munmap(p, bytes);
        state.ResumeTiming();
    }
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate,
                                                   benchmark::Counter::kIs1024);
}
#endif

}  // namespace

// Run once, each alone (--benchmark_filter=BM_BuildStripFirstInProcess/0 and
// so on): the first run in a process, whose memory the kernel hands over for
// the first time; the build and the baseline each pay that for their own
// arrays. With the whole binary only the first of them is a first run.
BENCHMARK(BM_BuildStrip)->Name("BM_BuildStripFirstInProcess")->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStrip)->Name("BM_BuildStripFirstInProcess")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Name("BM_DijkstraBaselineFirstInProcess")->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Name("BM_DijkstraBaselineFirstInProcess")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStrip)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Arg(0)->Unit(benchmark::kMillisecond);
// In cache: the fill's own work per voxel against the baseline's, with little
// of the host's memory noise.
BENCHMARK(BM_BuildStrip)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStripMemory)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
// The 131-million-voxel grid: run with --benchmark_filter=/1 (needs about 4 GB).
BENCHMARK(BM_BuildStrip)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStripMemory)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
#if defined(__linux__)
// Each alone, like the first-run figures (--benchmark_filter=BM_PageHandover/48/1):
// in one process every later one gets the memory the one before freed.
BENCHMARK(BM_PageHandover)->Args({48, 0})->Args({48, 1})->Args({208, 0})->Args({208, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
