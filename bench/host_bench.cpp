// Speed of the host's own steps on the generated housing at scale 2
// (about 2.3 million triangles) in a grid of about 16 million voxels:
// reading the STL, voxelizing it and the sphere thickness.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "fixtures/sample_part.h"
#include "grid/voxelize.h"
#include "read/mesh_topology.h"
#include "read/read_part_safely.h"
#include "thickness/sphere_thickness.h"

namespace {

using namespace velidor::host;

// The static's initializer runs once per process, on the first call, so the three benchmarks share
// one STL file. Each calls this before its loop, which keeps building and writing the housing out
// of the measured time.
const std::string& housingFile() {
    static const std::string path = [] {
        const std::string file = "/tmp/velidor_bench_housing.stl";
        const velidor::sample::SamplePart part = velidor::sample::makeHousing(400, 320, 240, 0.125, true);
        velidor::sample::writeBinaryStl(part, file, "velidor benchmark housing");
        return file;
    }();
    return path;
}

// Both grid benchmarks plan through this one function from the bounds of the same mesh, aiming at
// 16e6 voxels, so the thickness is measured on the grid that the voxelizing benchmark fills.
GridPlan housingGrid(const PartMesh& mesh) {
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    return planGrid("housing", lo, hi, 0.0, 16e6, 1e12);
}

void BM_ReadStl(benchmark::State& state) {
    const std::string& file = housingFile();
    for (auto _ : state) {
        // The measured time covers the topology inspection as well as the read. The mesh lives
        // only inside the iteration, so its triangle count is stored here and each pass overwrites
        // the last.
        PartMesh mesh = readPartSafely(file, 1.0, ReadLimits{});
        benchmark::DoNotOptimize(inspectTopology(mesh));
        state.counters["triangles"] = mesh.triangleCount();
    }
}

void BM_Voxelize(benchmark::State& state) {
    const PartMesh mesh = readPartSafely(housingFile(), 1.0, ReadLimits{});
    const GridPlan plan = housingGrid(mesh);
    Progress quiet(true);
    for (auto _ : state) {
        VoxelPart part = voxelize(mesh, plan, true, quiet);
        benchmark::DoNotOptimize(part.partVoxelCount);
        state.counters["voxels"] = static_cast<double>(plan.voxelCount());
    }
}

void BM_SphereThickness(benchmark::State& state) {
    // Reading and voxelizing come before the loop and stay untimed, but they are repeated for each
    // registered argument, since the function is entered anew for 1 and for 8.
    const PartMesh mesh = readPartSafely(housingFile(), 1.0, ReadLimits{});
    Progress quiet(true);
    const VoxelPart part = voxelize(mesh, housingGrid(mesh), true, quiet);
    // A reference into part, which therefore has to outlive the loop.
    const GridPlan& g = part.grid;
    for (auto _ : state) {
        std::vector<float> t = sphereThickness(part.voxels, part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                               static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(t.data());
    }
}

BENCHMARK(BM_ReadStl)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Voxelize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SphereThickness)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
