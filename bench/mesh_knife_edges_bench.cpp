// Knife edges between the mesh's faces on the built-in sample housing (about
// 557 thousand triangles, 16 million grid voxels), across gaps under two
// voxel edges, on 1, 2 and 8 threads (argument).
#include <benchmark/benchmark.h>

#include "inspect/mesh_knife_edges.h"
#include "run/analyse.h"

namespace {

using namespace velidor::host;

void BM_MeshKnifeEdges(benchmark::State& state) {
    Options options;
    options.quiet = true;
    Progress quiet = Progress::silent();
    static const Results r = analysePart(options, quiet);
    const double limit = 2.0 * r.grid.part.grid.voxelSize;
    for (auto _ : state) {
        const MeshKnifeEdges found =
            findMeshKnifeEdges(r.read.mesh, r.grid.part, limit, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(found.ids.data());
        state.counters["samples"] = static_cast<double>(found.samples);
        state.counters["voxels"] = static_cast<double>(found.ids.size());
    }
    state.counters["triangles"] = r.read.mesh.triangleCount();
}

BENCHMARK(BM_MeshKnifeEdges)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
