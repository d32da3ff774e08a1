// Speed of the host's wall thickness on two parts in grids of about 16
// million voxels: the thin-walled sample housing and a solid block whose grid
// has the same dimensions, by the ray method (the default) on 1 and 8 threads,
// and the inscribed sphere on the housing for comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "fixtures/sample_part.h"
#include "grid/voxelize.h"
#include "read/mesh_topology.h"
#include "thickness/ray_thickness.h"
#include "thickness/sphere_thickness.h"

namespace {

using namespace velidor::host;

struct Part {
    PartMesh mesh;
    VoxelPart voxels;
};

GridPlan gridFor(const PartMesh& mesh) {
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    return planGrid("bench", lo, hi, 0.0, 16e6, 1e12);
}

// 0: the housing; 1: a solid block of the housing's extent, so of the same grid.
const Part& part(int which) {
    static Part parts[2];
    Part& p = parts[which];
    if (p.voxels.grid.gridX == 0) {
        const velidor::sample::SamplePart housing = velidor::sample::makeHousing(400, 320, 240, 0.125, true);
        PartMesh mesh;
        mesh.coords = housing.vertexCoords;
        mesh.triangles = housing.triangleVertexIds;
        if (which == 1) {
            double lo[3], hi[3];
            meshBounds(mesh, lo, hi);
            mesh = PartMesh();
            for (int i = 0; i < 8; ++i)
                mesh.coords.insert(mesh.coords.end(), {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
            mesh.triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        }
        Progress quiet(true);
        p.voxels = voxelize(mesh, gridFor(mesh), true, quiet);
        p.mesh = std::move(mesh);
    }
    return p;
}

void BM_RayThickness(benchmark::State& state) {
    const Part& p = part(static_cast<int>(state.range(0)));
    const GridPlan& g = p.voxels.grid;
    for (auto _ : state) {
        std::vector<float> t = rayThickness(p.voxels.voxels, p.voxels.depth, p.voxels.nearestTriangle, p.mesh, g.gridX,
                                            g.gridY, g.gridZ, g.voxelSize, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(t.data());
    }
    state.SetLabel(state.range(0) == 0 ? "thin-walled housing" : "solid block");
    state.counters["voxels"] = static_cast<double>(g.voxelCount());
    state.counters["partVoxels"] = p.voxels.partVoxelCount;
}

void BM_SphereThickness(benchmark::State& state) {
    const Part& p = part(0);
    const GridPlan& g = p.voxels.grid;
    for (auto _ : state) {
        std::vector<float> t = sphereThickness(p.voxels.voxels, p.voxels.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                               static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(t.data());
    }
    state.SetLabel("thin-walled housing");
}

BENCHMARK(BM_RayThickness)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SphereThickness)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
