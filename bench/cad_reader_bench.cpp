// Reading and tessellating a STEP housing of about 300 KB (a shell with
// bosses, holes and ribs, written by the CAD fixtures) on one core, at the
// deflection a run uses: a quarter of the automatic voxel of 16 million
// voxels. In this process (the CAD reader alone) and through the bounded
// reading process every run uses (fork, limits, the mesh sent back).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

#include "fixtures/cad_parts.h"
#include "grid/voxelize.h"
#include "read/cad_reader.h"
#include "read/read_part_safely.h"

namespace {

using namespace velidor::host;

const std::string& housingStep() {
    static const std::string path = [] {
        const std::string file = "/tmp/velidor_bench_housing.step";
        silenceCadMessages();
        velidor::cad_parts::writeHousingStep(file);
        return file;
    }();
    return path;
}

CadRequest runRequest() {
    CadRequest request;
    request.linearDeflection = [](const double lo[3], const double hi[3]) {
        return 0.25 * planGrid("housing", lo, hi, 0.0, 16e6, 1e12).voxelSize;
    };
    return request;
}

void count(benchmark::State& state, const std::string& file, const CadPart& part, int triangles) {
    struct stat info {};
    stat(file.c_str(), &info);
    state.counters["fileKB"] = static_cast<double>(info.st_size) / 1024.0;
    state.counters["triangles"] = triangles;
    state.counters["deflectionMm"] = part.linearDeflection;
}

void BM_ReadAndTessellateStepInProcess(benchmark::State& state) {
    const std::string& file = housingStep();
    const CadRequest request = runRequest();
    CadPart part;
    int triangles = 0;
    for (auto _ : state) {
        part = CadPart{};
        const PartMesh mesh = readCadInProcess(file, PartFormat::Step, request, part);
        triangles = mesh.triangleCount();
        benchmark::DoNotOptimize(mesh.coords.data());
    }
    count(state, file, part, triangles);
}
BENCHMARK(BM_ReadAndTessellateStepInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndTessellateStepBounded(benchmark::State& state) {
    const std::string& file = housingStep();
    const CadRequest request = runRequest();
    PartRead read;
    for (auto _ : state) {
        read = readPartSafely(file, request, ReadLimits{});
        benchmark::DoNotOptimize(read.mesh.coords.data());
    }
    count(state, file, read.cad, read.mesh.triangleCount());
}
BENCHMARK(BM_ReadAndTessellateStepBounded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
