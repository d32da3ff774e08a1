// Every analysis of the library on the ~16-million-voxel housing the fill
// benchmark builds on (walls of 5 voxels, with its surface mesh), one after the
// other as a host runs them: the inspector with thickness, draft, undercuts
// and knife edges, then the fill and the weld lines over its order. The wall
// thickness the host hands over is computed outside the timed loop. Each
// phase's share is reported in milliseconds of the last iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

namespace api = VelidorInteractiveSolver;
using Clock = std::chrono::steady_clock;

velidor::sample::SamplePart& part() {
    static velidor::sample::SamplePart p = velidor::sample::makeHousing(320, 256, 200, 0.25, true, 5);
    return p;
}

double millisecondsSince(Clock::time_point& start) {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start).count();
    start = now;
    return ms;
}

void BM_AllAnalyses(benchmark::State& state) {
    velidor::sample::SamplePart& p = part();
    std::ostringstream sink;  // the freeze-off line
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    const float t = static_cast<float>(p.wallThickness);
    const std::int32_t g = velidor::sample::floorGateBelowCentre(p);
    unsigned int gates[3] = {static_cast<unsigned int>(g % p.gridX), static_cast<unsigned int>((g / p.gridX) % p.gridY),
                             static_cast<unsigned int>(g / (p.gridX * p.gridY))};
    const std::size_t n = static_cast<std::size_t>(p.partVoxelCount);
    double inspectMs = 0.0, fillMs = 0.0, weldMs = 0.0;
    unsigned int weldCount = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        int gridSize[3] = {p.gridX, p.gridY, p.gridZ};
        api::MouldingInspectors* m =
            api::InitMouldingInspectors(gridSize, p.voxels, p.origin, p.voxelSize, p.triangleCount(), p.vertexCount(),
                                        p.triangleVertexIds.data(), p.vertexCoords.data());
        api::InspectThickness(m, p.thickness.data(), 0.5f * t, 0.8f * t, 2.0f * t, 1.3f * t, 0.3f * t, 3.0f * t, t,
                              0.2f, false);
        api::InspectDraftAngle(m, 3.0);
        api::InspectUndercuts(m);
        api::InspectKnifeEdges(m, 2.0 * p.voxelSize);
        benchmark::DoNotOptimize(api::GetKnifeEdgesCount(m));
        api::ReleaseMouldingInspectors(m);
        inspectMs = millisecondsSince(start);

        Material mat = velidor::sample::sampleMelt();
        int segments = 0;
        VoxelMeshStrip* s = api::BuildStrip(p.voxels.data(), 10.0, p.voxelSize, p.gridX, p.gridY, p.gridZ,
                                            p.thickness.data(), p.partVoxelCount, &mat, 1.5, 2, segments, gates, 3);
        std::vector<double> segmentValues(5 * static_cast<std::size_t>(segments > 0 ? segments : 0));
        double* sv = segmentValues.data();
        const std::size_t k = static_cast<std::size_t>(segments > 0 ? segments : 0);
        std::vector<unsigned int> order(n);
        std::vector<float> values(n + 1);
        api::GetStrip(s, sv, sv + k, sv + 2 * k, sv + 3 * k, sv + 4 * k, order.data(), values.data());
        api::ReleseStrip(s);
        fillMs = millisecondsSince(start);

        // As a host hands the fill to the weld lines: unreached part voxels last.
        values[n] = std::numeric_limits<float>::max();
        std::vector<unsigned int> index(p.voxels.size(), static_cast<unsigned int>(n));
        for (std::size_t i = 0; i < n; ++i) index[order[i]] = static_cast<unsigned int>(i);
        VoxelMeshWeldLines* w = api::CreateWeldLines(p.voxels.data(), p.gridX, p.gridY, p.gridZ, static_cast<int>(n),
                                                     order.data(), values.data(), index.data(), weldCount);
        api::ReleseWeldLines(w);
        weldMs = millisecondsSince(start);
    }
    std::cout.rdbuf(old);
    state.counters["partVoxels"] = p.partVoxelCount;
    state.counters["inspectorMs"] = inspectMs;
    state.counters["fillMs"] = fillMs;
    state.counters["weldLinesMs"] = weldMs;
    state.counters["weldVoxels"] = weldCount;
}

}  // namespace

// Registered first and run once: the process's first run, on memory the
// kernel hands over for the first time.
BENCHMARK(BM_AllAnalyses)->Name("BM_AllAnalysesFirstInProcess")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllAnalyses)->Unit(benchmark::kMillisecond);
