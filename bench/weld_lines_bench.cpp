// CreateWeldLines over a fill order of the ~16-million-voxel housing next to a
// plain 26-neighbour compare over the same input shape (ids in fill order,
// values reached through the inverse index).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"

namespace {

// A stand-in for the fill solver's output: a breadth-first front over the part
// voxels from two gates at opposite ends gives the order; the straight distance
// to the nearer gate is the fill value, so that the fronts meet in a weld plane.
struct Fill {
    velidor::sample::SamplePart part;
    std::vector<unsigned int> order;
    std::vector<float> values;
    std::vector<unsigned int> index;
};

const Fill& fill() {
    static const Fill f = [] {
        Fill r;
        r.part = velidor::sample::makeHousing(320, 256, 200, 0.25, false);
        const auto& p = r.part;
        const std::int64_t gx = p.gridX, gxy = gx * p.gridY, n = static_cast<std::int64_t>(p.voxels.size());
        std::vector<float> distance(p.voxels.size(), -1.0f);
        std::int64_t first = -1, last = -1;
        for (std::int64_t i = 0; i < n; ++i) {
            if (p.voxels[i] < 240) continue;
            if (first < 0) first = i;
            last = i;
        }
        std::vector<std::int64_t> queue = {first, last};
        distance[first] = distance[last] = 0.0f;
        const std::int64_t steps[6] = {-1, 1, -gx, gx, -gxy, gxy};
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::int64_t v = queue[head];
            for (std::int64_t s : steps) {
                const std::int64_t w = v + s;
                if (w < 0 || w >= n || p.voxels[w] < 240 || distance[w] >= 0.0f) continue;
                distance[w] = distance[v] + 1.0f;
                queue.push_back(w);
            }
        }
        r.index.assign(p.voxels.size(), 0);
        auto straight = [&](std::int64_t a, std::int64_t b) {
            const double dx = static_cast<double>(a % gx - b % gx);
            const double dy = static_cast<double>((a % gxy) / gx - (b % gxy) / gx);
            const double dz = static_cast<double>(a / gxy - b / gxy);
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        };
        for (std::size_t k = 0; k < queue.size(); ++k) {
            const std::int64_t v = queue[k];
            r.order.push_back(static_cast<unsigned int>(v));
            r.values.push_back(static_cast<float>(std::min(straight(v, first), straight(v, last))));
            r.index[v] = static_cast<unsigned int>(k);
        }
        return r;
    }();
    return f;
}

void BM_CreateWeldLines(benchmark::State& state) {
    namespace api = VelidorInteractiveSolver;
    const Fill& f = fill();
    std::vector<unsigned char> voxels = f.part.voxels;
    std::vector<unsigned int> order = f.order, index = f.index;
    std::vector<float> values = f.values;
    unsigned int weldCount = 0;
    for (auto _ : state) {
        VoxelMeshWeldLines* w = api::CreateWeldLines(voxels.data(), f.part.gridX, f.part.gridY, f.part.gridZ,
                                                     static_cast<int>(order.size()), order.data(), values.data(),
                                                     index.data(), weldCount);
        benchmark::DoNotOptimize(w);
        api::ReleseWeldLines(w);
    }
    state.counters["examined"] = static_cast<double>(order.size());
    state.counters["weld_voxels"] = weldCount;
}

// Every examined voxel against its 26 neighbours: part byte and lower value counted.
void BM_Plain26NeighbourCompare(benchmark::State& state) {
    const Fill& f = fill();
    const auto& p = f.part;
    const std::int64_t gx = p.gridX, gxy = gx * p.gridY, n = static_cast<std::int64_t>(p.voxels.size());
    std::int64_t offsets[26];
    int k = 0;
    for (std::int64_t dz = -1; dz <= 1; ++dz)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0 || dz != 0) offsets[k++] = dz * gxy + dy * gx + dx;
    for (auto _ : state) {
        std::uint64_t lower = 0;
        for (unsigned int v : f.order) {
            const float c = f.values[f.index[v]];
            for (std::int64_t o : offsets) {
                const std::int64_t w = v + o;
                if (w >= 0 && w < n && p.voxels[w] >= 240) lower += f.values[f.index[w]] < c;
            }
        }
        benchmark::DoNotOptimize(lower);
    }
    state.counters["examined"] = static_cast<double>(f.order.size());
}

}  // namespace

BENCHMARK(BM_CreateWeldLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain26NeighbourCompare)->Unit(benchmark::kMillisecond);
