// InspectThickness on a ~16-million-voxel housing next to the cheapest pass
// that reads the same bytes and thickness values: the inspection's overhead
// over pure memory streaming.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

// Puts the library's thickness inspection and a plain loop on the same static housing, built once
// per process. Both report bytes processed on the same basis, so their rates compare directly. The
// inspector is created and released in every iteration with the clock stopped, so each inspection
// starts from a new object and its setup stays out of the time.
const velidor::sample::SamplePart& part() {
    static const velidor::sample::SamplePart p = velidor::sample::makeHousing(320, 256, 200, 0.25, false);
    return p;
}

void BM_InspectThickness(benchmark::State& state) {
    namespace api = VelidorInteractiveSolver;
    velidor::sample::SamplePart p = part();
    int gridSize[3] = {p.gridX, p.gridY, p.gridZ};
    // The limits passed below scale with the nominal wall: for a wall of 2.0 the first three are
    // 1.0, 1.6 and 4.0.
    const float t = static_cast<float>(p.wallThickness);
    for (auto _ : state) {
        state.PauseTiming();
        api::MouldingInspectors* m =
            api::InitMouldingInspectors(gridSize, p.voxels, p.origin, p.voxelSize, 0, 0, nullptr, nullptr);
        state.ResumeTiming();
        api::InspectThickness(m, p.thickness.data(), 0.5f * t, 0.8f * t, 2.0f * t, 1.3f * t, 0.3f * t, 3.0f * t, t,
                              0.2f, false);
        benchmark::DoNotOptimize(api::GetTooThinVoxelsCount(m));
        state.PauseTiming();
        api::ReleaseMouldingInspectors(m);
        state.ResumeTiming();
    }
    state.counters["voxels"] = static_cast<double>(p.voxels.size());
    // Counts one byte per grid voxel; the thickness floats are left out here and in the streaming
    // pass alike.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.voxels.size()));
}

// Reads every byte and the thickness of every part voxel, keeping one sum.
void BM_StreamingPass(benchmark::State& state) {
    const velidor::sample::SamplePart& p = part();
    for (auto _ : state) {
        float sum = 0.0f;
        std::uint32_t count = 0;
        const std::size_t n = p.voxels.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Bytes from 240 up mark part voxels; at 239 or below the thickness value is not read.
            if (p.voxels[i] >= 240) {
                sum += p.thickness[i];
                ++count;
            }
        }
        // Keeps the compiler from dropping the loop, since nothing else uses its results.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
    state.counters["voxels"] = static_cast<double>(p.voxels.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.voxels.size()));
}

}  // namespace

BENCHMARK(BM_InspectThickness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamingPass)->Unit(benchmark::kMillisecond);
