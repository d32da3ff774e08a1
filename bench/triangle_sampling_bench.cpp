// The sampling phase of the knife-edge inspection alone, on the mesh that
// bench_knife_edges inspects: the triangle sampler with the grid's box as its
// region, one reused sample list, no marching.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "inspectors/sample_triangle.h"
#include "fixtures/sample_part.h"

namespace {

// Passes each triangle of the housing's surface mesh through one sampler and counts the points it
// returns. The region is worked out once before timing; the loop then looks up three corners
// through the index array, samples them and adds to the total.
const velidor::sample::SamplePart& part() {
    static const velidor::sample::SamplePart p = velidor::sample::makeHousing(320, 256, 200, 0.25, true);
    return p;
}

void BM_SampleMesh(benchmark::State& state) {
    const velidor::sample::SamplePart& p = part();
    const int sizes[3] = {p.gridX, p.gridY, p.gridZ};
    velidor::SampleRegion region{};
    for (int k = 0; k < 3; ++k) {
        const double hi = p.origin[k] + sizes[k] * p.voxelSize;
        // One voxel plus 2^-40 of the largest coordinate magnitude, so the slack grows with the
        // rounding error of large coordinates. With origin 0, upper end 100 and voxel size 1, the
        // region runs from just below -1 to just above 101.
        const double margin = p.voxelSize + 0x1p-40 * std::fmax(std::fabs(p.origin[k]), std::fabs(hi));
        region.lo[k] = p.origin[k] - margin;
        region.hi[k] = hi + margin;
    }
    velidor::TriangleSampler sampler;
    std::vector<velidor::MPoint> samples;
    std::size_t total = 0;
    for (auto _ : state) {
        // Restarted each iteration, so the total describes one pass; the rate counter multiplies
        // it by the iteration count itself.
        total = 0;
        const std::size_t n = p.triangleVertexIds.size() / 3;
        for (std::size_t i = 0; i < n; ++i) {
            const int* c = &p.triangleVertexIds[3 * i];
            const velidor::MPoint p0(&p.vertexCoords[3 * static_cast<std::size_t>(c[0])]);
            const velidor::MPoint p1(&p.vertexCoords[3 * static_cast<std::size_t>(c[1])]);
            const velidor::MPoint p2(&p.vertexCoords[3 * static_cast<std::size_t>(c[2])]);
            // Clearing keeps the capacity, so later triangles reuse the memory already allocated.
            samples.clear();
            sampler.sample(p0, p1, p2, 4.0 * p.voxelSize, &region, samples);
            total += samples.size();
            benchmark::DoNotOptimize(samples.data());
        }
    }
    state.counters["samples"] = static_cast<double>(total);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_SampleMesh)->Unit(benchmark::kMillisecond);
