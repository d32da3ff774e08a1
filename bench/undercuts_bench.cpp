// InspectUndercuts on a ~16-million-voxel housing (again on one handle, and as
// the first call on a new one) next to three plain streaming
// passes that count the exits of every row, one pass per axis, each reading
// the grid in id order: the inspection's overhead over the bare row scans.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

const velidor::sample::SamplePart& part() {
    static const velidor::sample::SamplePart p = velidor::sample::makeHousing(320, 256, 200, 0.25, false);
    return p;
}

void BM_InspectUndercuts(benchmark::State& state) {
    namespace api = VelidorInteractiveSolver;
    velidor::sample::SamplePart p = part();
    int gridSize[3] = {p.gridX, p.gridY, p.gridZ};
    api::MouldingInspectors* m =
        api::InitMouldingInspectors(gridSize, p.voxels, p.origin, p.voxelSize, 0, 0, nullptr, nullptr);
    for (auto _ : state) {
        api::InspectUndercuts(m);
        benchmark::DoNotOptimize(api::GetUndercutsCount(m, 2));
    }
    state.counters["undercuts_x"] = api::GetUndercutsCount(m, 0);
    state.counters["undercuts_y"] = api::GetUndercutsCount(m, 1);
    state.counters["undercuts_z"] = api::GetUndercutsCount(m, 2);
    api::ReleaseMouldingInspectors(m);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.voxels.size()));
}

// The first call on a fresh handle, as a host meets it: the lists are empty
// and their memory is new to the process's heap.
void BM_InspectUndercutsFirstCall(benchmark::State& state) {
    namespace api = VelidorInteractiveSolver;
    velidor::sample::SamplePart p = part();
    int gridSize[3] = {p.gridX, p.gridY, p.gridZ};
    for (auto _ : state) {
        state.PauseTiming();
        api::MouldingInspectors* m =
            api::InitMouldingInspectors(gridSize, p.voxels, p.origin, p.voxelSize, 0, 0, nullptr, nullptr);
        state.ResumeTiming();
        api::InspectUndercuts(m);
        benchmark::DoNotOptimize(api::GetUndercutsCount(m, 2));
        state.PauseTiming();
        api::ReleaseMouldingInspectors(m);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.voxels.size()));
}

// Rows along x one after the other; rows along y and z side by side, with one
// exit counter and one in-material flag per row of the current layer (y) or
// per column (z).
void BM_ThreeStreamingPasses(benchmark::State& state) {
    const velidor::sample::SamplePart& p = part();
    const std::size_t gx = static_cast<std::size_t>(p.gridX), gy = static_cast<std::size_t>(p.gridY),
                      gz = static_cast<std::size_t>(p.gridZ), gxy = gx * gy;
    const unsigned char* v = p.voxels.data();
    std::vector<std::uint32_t> exits(gxy);
    std::vector<std::uint8_t> inMaterial(gxy);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (std::size_t row = 0; row < gy * gz; ++row) {
            bool in = false;
            for (std::size_t x = 0; x < gx; ++x) {
                const bool material = v[row * gx + x] >= 240;
                total += in && !material;
                in = material;
            }
        }
        for (std::size_t z = 0; z < gz; ++z) {
            std::fill(exits.begin(), exits.begin() + gx, 0u);
            std::fill(inMaterial.begin(), inMaterial.begin() + gx, 0);
            for (std::size_t y = 0; y < gy; ++y) {
                const unsigned char* r = v + z * gxy + y * gx;
                for (std::size_t x = 0; x < gx; ++x) {
                    const std::uint8_t material = r[x] >= 240;
                    exits[x] += inMaterial[x] & (material ^ 1);
                    inMaterial[x] = material;
                }
            }
            for (std::size_t x = 0; x < gx; ++x) total += exits[x];
        }
        std::fill(exits.begin(), exits.end(), 0u);
        std::fill(inMaterial.begin(), inMaterial.end(), 0);
        for (std::size_t z = 0; z < gz; ++z) {
            const unsigned char* layer = v + z * gxy;
            for (std::size_t c = 0; c < gxy; ++c) {
                const std::uint8_t material = layer[c] >= 240;
                exits[c] += inMaterial[c] & (material ^ 1);
                inMaterial[c] = material;
            }
        }
        for (std::size_t c = 0; c < gxy; ++c) total += exits[c];
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.voxels.size()));
}

}  // namespace

BENCHMARK(BM_InspectUndercuts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectUndercutsFirstCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeStreamingPasses)->Unit(benchmark::kMillisecond);
