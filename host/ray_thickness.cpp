/*
 * Turns a voxel grid with a depth field into a wall thickness per voxel. Depth is converted to
 * voxel units and the surface voxels are listed; workers then cast one ray per surface voxel and
 * lower a shared array of atomic cells to the smallest crossing seen. Once the workers are joined,
 * the cells become plain floats, holes are filled from neighbours, and two passes over the surface
 * voxels take first a minimum from the interior, then a median. Each stage reads what the one
 * before it finished, and both surface passes write to a side array so that no voxel reads a
 * half-updated neighbour.
 */
#include "ray_thickness.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

namespace velidor::host {

namespace {

// As an integer it is larger than the bits of any finite positive float, so the first finite
// crossing painted on a cell replaces it.
constexpr std::uint32_t kUnpainted = 0x7f800000u;  // +inf; positive floats order as their bits

std::uint32_t bits(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

float fromBits(std::uint32_t b) {
    float value;
    std::memcpy(&value, &b, sizeof value);
    return value;
}

// Shared read-only by the workers. It holds references, so both vectors must outlive it. x runs
// fastest: with sx = 10 and sxy = 200, voxel (3, 2, 1) has index 3 + 20 + 200 = 223.
struct Grid {
    int nx, ny, nz;
    std::size_t sx, sxy;
    const std::vector<unsigned char>& voxels;
    const std::vector<float>& depth;  // voxel units

    std::size_t id(int x, int y, int z) const { return x + sx * y + sxy * z; }
    bool part(std::size_t id) const { return voxels[id] != 0; }

    // Trilinear depth between voxel centres; (x, y, z) has its nearest voxel in
    // the part, so never on the border and all eight corners lie in the grid.
    float depthAt(double x, double y, double z) const {
        // The lower corner and the fractions past it: x = 4.25 gives x0 = 4 and fx = 0.25, a
        // quarter of the way to voxel 5.
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y)),
                  z0 = static_cast<int>(std::floor(z));
        const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0), fz = static_cast<float>(z - z0);
        const std::size_t base = id(x0, y0, z0);
        auto at = [&](std::size_t dx, std::size_t dy, std::size_t dz) { return depth[base + dx + sx * dy + sxy * dz]; };
        // Four blends along x, then two along y, then one along z reduce the eight corners to one
        // value.
        const float c00 = at(0, 0, 0) + fx * (at(1, 0, 0) - at(0, 0, 0));
        const float c10 = at(0, 1, 0) + fx * (at(1, 1, 0) - at(0, 1, 0));
        const float c01 = at(0, 0, 1) + fx * (at(1, 0, 1) - at(0, 0, 1));
        const float c11 = at(0, 1, 1) + fx * (at(1, 1, 1) - at(0, 1, 1));
        const float c0 = c00 + fy * (c10 - c00), c1 = c01 + fy * (c11 - c01);
        return c0 + fz * (c1 - c0);
    }
};

// Lowers the cell to the minimum of itself and value. A failed exchange reloads old, so the loop
// tests again and stops once another worker has painted something as small. Relaxed order is
// enough because a minimum does not depend on the order of painting, and the cells are read only
// after the workers are joined.
void paintMin(std::atomic<std::uint32_t>& cell, std::uint32_t value) {
    std::uint32_t old = cell.load(std::memory_order_relaxed);
    while (value < old && !cell.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
    }
}

// One ray from surface voxel `start`; paints its crossing (mm) into `painted`
// along every voxel it passed. `path` is the worker's scratch list.
void castRay(const Grid& g, std::size_t start, int x, int y, int z, const double inward[3], float voxelSize,
             int maxSteps, std::vector<std::atomic<std::uint32_t>>& painted, std::vector<std::size_t>& path) {
    double n[3] = {inward[0], inward[1], inward[2]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float d0 = g.depth[start];
    path.clear();
    path.push_back(start);
    float crossing = 2.0f * d0;  // a sheet one voxel thin has no inward direction
    // A zero direction cannot be normalised; such a ray paints its start voxel alone, with twice
    // that voxel's depth.
    if (length > 1e-6) {
        for (double& c : n) c /= length;
        float peak = d0, previous = d0;
        // A negative value marks that no end was found yet; real crossings are sums of
        // non-negative lengths.
        crossing = -1.0f;
        for (int k = 1; k <= maxSteps; ++k) {
            // Samples lie one voxel length apart, measured from the start so that rounding errors
            // do not add up. No index moves by more than one per step and the border holds no part
            // voxel, so the ray meets an empty voxel before it could leave the grid.
            const double px = x + k * n[0], py = y + k * n[1], pz = z + k * n[2];
            const std::size_t cell = g.id(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)),
                                          static_cast<int>(std::lround(pz)));
            // Must come before depthAt, which needs a nearest voxel inside the part. The last
            // inside sample was k - 1 steps in and had previous left to the surface. A plate five
            // voxels thick with depths 0.5, 1.5, 2.5, 1.5, 0.5 is left at k = 5: 0.5 + 4 + 0.5 =
            // 5.
            if (!g.part(cell)) {
                crossing = d0 + static_cast<float>(k - 1) + previous;
                break;
            }
            const float d = g.depthAt(px, py, pz);
            // Past the peak the depth of one wall falls about as fast as the ray
            // runs; where it stops falling the ray has entered another wall.
            if (d < peak - 1.0f && d > previous - 0.5f) {
                // This sample is still inside, so it counts k whole steps and its own depth. With
                // d0 = 0.5, peak 2.5, previous 1.2 and d = 1.1 at k = 4, the depth is below 1.5
                // yet above 0.7, and the crossing is 0.5 + 4 + 1.1 = 5.6.
                crossing = d0 + static_cast<float>(k) + d;
                break;
            }
            // On a slanted ray two samples in a row can round to the same voxel; it is listed
            // once.
            if (path.back() != cell) path.push_back(cell);
            peak = std::max(peak, d);
            previous = d;
        }
        // The step limit ran out: the length so far plus the last depth stands in for the
        // crossing.
        if (crossing < 0.0f) crossing = d0 + static_cast<float>(maxSteps) + previous;
    }
    // Painting waits until here because every voxel on the path gets the same number, known only
    // at the ray's end.
    const std::uint32_t value = bits(crossing * voxelSize);
    for (const std::size_t cell : path) paintMin(painted[cell], value);
}

// The inward normal of the voxel's closest triangle; without one, the depth
// field's gradient. Not normalised; zero when neither gives a direction.
void inwardNormal(const Grid& g, std::size_t id, const std::vector<std::int32_t>& nearestTriangle,
                  const PartMesh& mesh, double n[3]) {
    const std::int32_t t = nearestTriangle.empty() ? -1 : nearestTriangle[id];
    if (t >= 0 && t < mesh.triangleCount()) {
        const double* a = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t])];
        const double* b = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 1])];
        const double* c = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 2])];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The negated cross product of two edges. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0)
        // the cross product points to +z, the outward side, so n points to -z.
        n[0] = -(u[1] * v[2] - u[2] * v[1]);
        n[1] = -(u[2] * v[0] - u[0] * v[2]);
        n[2] = -(u[0] * v[1] - u[1] * v[0]);
        const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle of zero area or with non-finite coordinates falls through to the gradient.
        if (area > 0.0 && std::isfinite(area)) return;
    }
    // Clears what a rejected triangle left behind, since the loop below adds to n.
    n[0] = n[1] = n[2] = 0.0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Each neighbour pulls n towards itself by its depth, so the sum points to the
                // deeper side. Negative offsets wrap in the unsigned sum and still give the right
                // index, provided id is not on the grid border.
                const float d = g.depth[id + dx + g.sx * dy + g.sxy * dz];
                n[0] += dx * d;
                n[1] += dy * d;
                n[2] += dz * d;
            }
}

// Runs work once per worker and returns when all are done. Worker 0 is the calling thread, which
// lets it report progress; with threads = 1 no thread is started. The joins make the workers'
// writes visible to the caller.
template <typename Work>
void runWorkers(int threads, Work work) {
    std::vector<std::thread> workers;
    for (int w = 1; w < threads; ++w) workers.emplace_back(work, w);
    work(0);
    for (std::thread& worker : workers) worker.join();
}

}  // namespace

std::vector<float> rayThickness(const std::vector<unsigned char>& voxels, const std::vector<float>& depth,
                                const std::vector<std::int32_t>& nearestTriangle, const PartMesh& mesh, int gridX, int gridY, int gridZ, double voxelSize, int threads,
                                const std::function<void(int)>& percent) {
    const std::size_t n = voxels.size();
    std::vector<float> units(n, 0.0f);
    const float inverse = static_cast<float>(1.0 / voxelSize);
    // Voxels outside the part keep depth 0, which the gradient and the interpolation near the
    // surface read as well.
    for (std::size_t i = 0; i < n; ++i)
        if (voxels[i] != 0) units[i] = std::max(depth[i] * inverse, 0.0f);
    const Grid g{gridX, gridY, gridZ, static_cast<std::size_t>(gridX),
                 static_cast<std::size_t>(gridX) * gridY, voxels, units};

    std::vector<std::size_t> surface;
    std::vector<unsigned char> isSurface(n, 0);
    // Leaving out the border layer keeps the neighbour reads here and in the later passes over
    // surface voxels inside the grid.
    for (int z = 1; z + 1 < gridZ; ++z)
        for (int y = 1; y + 1 < gridY; ++y)
            for (int x = 1; x + 1 < gridX; ++x) {
                const std::size_t id = g.id(x, y, z);
                if (!g.part(id)) continue;
                // Only the six face neighbours count: a part voxel that touches empty space just
                // across an edge or corner is not surface.
                if (!g.part(id - 1) || !g.part(id + 1) || !g.part(id - g.sx) || !g.part(id + g.sx) ||
                    !g.part(id - g.sxy) || !g.part(id + g.sxy)) {
                    surface.push_back(id);
                    isSurface[id] = 1;
                }
            }

    threads = std::max(1, threads);
    std::vector<std::atomic<std::uint32_t>> painted(n);
    for (auto& cell : painted) cell.store(kUnpainted, std::memory_order_relaxed);
    // The sum of the sides exceeds any straight line through the grid, so this limit is only a
    // backstop.
    const int maxSteps = gridX + gridY + gridZ;
    const float size = static_cast<float>(voxelSize);
    constexpr std::size_t kChunk = 2048;
    std::atomic<std::size_t> next{0}, done{0};
    runWorkers(threads, [&](int worker) {
        std::vector<std::size_t> path;
        for (;;) {
            // Hands out ranges that do not overlap. 5000 surface voxels go out as 0 to 2048, 2048
            // to 4096 and 4096 to 5000; the next request starts past the end and stops its worker.
            const std::size_t begin = next.fetch_add(kChunk);
            if (begin >= surface.size()) break;
            const std::size_t end = std::min(begin + kChunk, surface.size());
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t id = surface[k];
                // The inverse of Grid::id: with sx = 10 and sxy = 200, index 223 gives z = 1, y =
                // 2, x = 3.
                const int z = static_cast<int>(id / g.sxy), y = static_cast<int>((id % g.sxy) / g.sx),
                          x = static_cast<int>(id % g.sx);
                double inward[3];
                inwardNormal(g, id, nearestTriangle, mesh, inward);
                castRay(g, id, x, y, z, inward, size, maxSteps, painted, path);
            }
            // The total covers the chunks of all workers, though only worker 0 reports it. Casting
            // takes the scale up to 90; 100 is reported after the last pass.
            const std::size_t total = done.fetch_add(end - begin) + (end - begin);
            if (worker == 0 && percent) percent(static_cast<int>(90 * total / surface.size()));
        }
    });

    std::vector<float> thickness(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        if (voxels[i] != 0) thickness[i] = fromBits(painted[i].load(std::memory_order_relaxed));

    // Voxels between diverging rays take the smallest painted neighbour; the
    // few left after that fall back to twice their depth.
    const float unpainted = fromBits(kUnpainted);
    std::vector<std::size_t> holes;
    for (std::size_t i = 0; i < n; ++i)
        if (voxels[i] != 0 && thickness[i] == unpainted) holes.push_back(i);
    // Values move inwards by one voxel per pass, so a hole more than four voxels from any painted
    // one is left over.
    for (int pass = 0; pass < 4 && !holes.empty(); ++pass) {
        std::vector<std::pair<std::size_t, float>> filled;
        std::vector<std::size_t> left;
        for (const std::size_t id : holes) {
            float best = unpainted;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Zeros mark voxels outside the part and are skipped; unpainted neighbours
                        // are +inf and never win the minimum.
                        const float t = thickness[id + dx + g.sx * dy + g.sxy * dz];
                        if (t > 0.0f) best = std::min(best, t);
                    }
            if (best < unpainted) filled.emplace_back(id, best);
            else left.push_back(id);
        }
        // Applied after the whole pass, so the result does not depend on the order of the holes.
        for (const auto& [id, t] : filled) thickness[id] = t;
        holes.swap(left);
    }
    // A hole 3 voxels deep in a 0.5 mm grid gets (6 + 1) * 0.5 = 3.5 mm.
    for (const std::size_t id : holes) thickness[id] = (2.0f * units[id] + 1.0f) * size;

    // A ray starts at its surface voxel, so no other ray crosses it there: a
    // surface voxel also takes the crossings through the part voxels behind it
    // (the end face of a plate, a cylinder's cap, a block's edge).
    std::vector<float> settled(surface.size());
    std::atomic<std::size_t> nextBehind{0};
    runWorkers(threads, [&](int) {
        for (;;) {
            const std::size_t begin = nextBehind.fetch_add(kChunk);
            if (begin >= surface.size()) break;
            const std::size_t end = std::min(begin + kChunk, surface.size());
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t id = surface[k];
                float best = thickness[id];
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const std::size_t m = id + dx + g.sx * dy + g.sxy * dz;
                            // Surface neighbours are left out, so a small value cannot travel
                            // along the surface and no worker needs another's result.
                            if (voxels[m] != 0 && !isSurface[m]) best = std::min(best, thickness[m]);
                        }
                settled[k] = best;
            }
        }
    });
    for (std::size_t k = 0; k < surface.size(); ++k) thickness[surface[k]] = settled[k];

    // Surface voxels: the median over their surface neighbours.
    std::atomic<std::size_t> nextSurface{0};
    runWorkers(threads, [&](int) {
        std::array<float, 27> values;
        for (;;) {
            const std::size_t begin = nextSurface.fetch_add(kChunk);
            if (begin >= surface.size()) break;
            const std::size_t end = std::min(begin + kChunk, surface.size());
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t id = surface[k];
                std::size_t count = 0;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const std::size_t m = id + dx + g.sx * dy + g.sxy * dz;
                            if (isSurface[m]) values[count++] = thickness[m];
                        }
                // The voxel itself is among the values, so count is at least 1. An even count
                // takes the upper middle: of 2, 4, 6, 8 it is 6.
                std::nth_element(values.begin(), values.begin() + count / 2, values.begin() + count);
                settled[k] = values[count / 2];
            }
        }
    });
    for (std::size_t k = 0; k < surface.size(); ++k) thickness[surface[k]] = settled[k];
    if (percent) percent(100);
    return thickness;
}

}  // namespace velidor::host
