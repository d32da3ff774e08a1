// InspectKnifeEdges on a ~16-million-voxel housing with its surface mesh, at
// thresholds of 1 and 3 voxel edges. bench_triangle_sampling times the
// sampling alone on the same mesh; the rest of a run is marching.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

namespace api = VelidorInteractiveSolver;

struct Fixture {
    velidor::sample::SamplePart part;
    api::MouldingInspectors* inspectors = nullptr;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture g;
        g.part = velidor::sample::makeHousing(320, 256, 200, 0.25, true);
        int gridSize[3] = {g.part.gridX, g.part.gridY, g.part.gridZ};
        g.inspectors = api::InitMouldingInspectors(gridSize, g.part.voxels, g.part.origin, g.part.voxelSize,
                                                   g.part.triangleCount(), g.part.vertexCount(),
                                                   g.part.triangleVertexIds.data(), g.part.vertexCoords.data());
        return g;
    }();
    return f;
}

// Argument: threshold in voxel edges.
void BM_InspectKnifeEdges(benchmark::State& state) {
    Fixture& f = fixture();
    const double threshold = static_cast<double>(state.range(0)) * f.part.voxelSize;
    for (auto _ : state) {
        api::InspectKnifeEdges(f.inspectors, threshold);
        benchmark::DoNotOptimize(api::GetKnifeEdgesCount(f.inspectors));
    }
    // Every triangle of the voxel-face mesh is small enough to give one sample.
    const double samples = static_cast<double>(f.part.triangleCount());
    state.counters["triangles"] = samples;
    state.counters["knifeEdges"] = api::GetKnifeEdgesCount(f.inspectors);
    state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_InspectKnifeEdges)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
