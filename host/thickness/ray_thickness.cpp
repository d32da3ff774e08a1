#include "thickness/ray_thickness.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "base/worker_threads.h"

namespace velidor::host {

namespace {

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
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y)),
                  z0 = static_cast<int>(std::floor(z));
        const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0), fz = static_cast<float>(z - z0);
        const std::size_t base = id(x0, y0, z0);
        auto at = [&](std::size_t dx, std::size_t dy, std::size_t dz) { return depth[base + dx + sx * dy + sxy * dz]; };
        const float c00 = at(0, 0, 0) + fx * (at(1, 0, 0) - at(0, 0, 0));
        const float c10 = at(0, 1, 0) + fx * (at(1, 1, 0) - at(0, 1, 0));
        const float c01 = at(0, 0, 1) + fx * (at(1, 0, 1) - at(0, 0, 1));
        const float c11 = at(0, 1, 1) + fx * (at(1, 1, 1) - at(0, 1, 1));
        const float c0 = c00 + fy * (c10 - c00), c1 = c01 + fy * (c11 - c01);
        return c0 + fz * (c1 - c0);
    }
};

void paintMin(std::atomic<std::uint32_t>& cell, std::uint32_t value) {
    std::uint32_t old = cell.load(std::memory_order_relaxed);
    while (value < old && !cell.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
    }
}

// One ray from surface voxel `start` along `inward`; paints its crossing (mm)
// into `painted` along the voxels up to the middle of its wall. `path` is the
// worker's scratch list.
void castRay(const Grid& g, std::size_t start, int x, int y, int z, const double inward[3], float voxelSize,
             int maxSteps, std::atomic<std::uint32_t>* painted, std::vector<std::size_t>& path) {
    double n[3] = {inward[0], inward[1], inward[2]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float d0 = g.depth[start];
    path.clear();
    path.push_back(start);
    float crossing = 2.0f * d0;  // a sheet one voxel thin has no inward direction
    std::size_t peakEnd = 1;      // path[0, peakEnd) leads up to the deepest point
    if (length > 1e-6) {
        for (double& c : n) c /= length;
        float peak = d0, previous = d0, marked = d0;
        int level = 0;  // steps in a row along which the depth held within half a voxel
        crossing = -1.0f;
        for (int k = 1; k <= maxSteps && crossing < 0.0f; ++k) {
            const double px = x + k * n[0], py = y + k * n[1], pz = z + k * n[2];
            const std::size_t cell = g.id(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)),
                                          static_cast<int>(std::lround(pz)));
            if (!g.part(cell)) {
                crossing = d0 + static_cast<float>(k - 1) + previous;
                break;
            }
            const float d = g.depthAt(px, py, pz);
            if (path.back() != cell) path.push_back(cell);
            // Past the peak the depth of one wall falls about as fast as the ray
            // runs; where it stops falling the ray has entered another wall (a
            // rib from its root): the junction is as thick as its deepest ball.
            if (d < peak - 1.0f && d > previous - 0.5f) {
                crossing = 2.0f * peak + 0.5f;
                break;
            }
            // Running level, the ray follows a face (a plate's end, a block's
            // edge, a cap's rim) rather than crossing a wall: it measures nothing,
            // and the voxels it passed take the walls deeper along their ascent.
            level = std::fabs(d - previous) < 0.5f ? level + 1 : 0;
            if (level >= 2) return;
            // The first rise, by clear margins so that voxel steps do not count.
            if (d > marked + 0.25f) marked = d, peakEnd = path.size();
            peak = std::max(peak, d);
            previous = d;
        }
        if (crossing < 0.0f) crossing = d0 + static_cast<float>(maxSteps) + previous;
    }
    // A ray speaks for its wall up to the wall's middle, where it first reaches
    // its deepest: beyond lie the voxels of the rays from the opposite face.
    path.resize(peakEnd);
    const std::uint32_t value = bits(crossing * voxelSize);
    for (const std::size_t cell : path) paintMin(painted[cell], value);
}

// The inward normal of the voxel's closest triangle, unless the depth does not
// grow along it (a concave corner, where the closest triangle is a matter of
// rounding, or a face inside the part where shells overlap); else the depth
// field's gradient. Not normalised; zero when neither gives a direction.
void inwardNormal(const Grid& g, std::size_t id, const std::vector<std::int32_t>& nearestTriangle,
                  const PartMesh& mesh, double n[3]) {
    const std::int32_t t = nearestTriangle.empty() ? -1 : nearestTriangle[id];
    const double slope[3] = {0.5 * (g.depth[id + 1] - g.depth[id - 1]), 0.5 * (g.depth[id + g.sx] - g.depth[id - g.sx]),
                             0.5 * (g.depth[id + g.sxy] - g.depth[id - g.sxy])};
    const double slopeLength = std::sqrt(slope[0] * slope[0] + slope[1] * slope[1] + slope[2] * slope[2]);
    if (t >= 0 && t < mesh.triangleCount()) {
        const double* a = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t])];
        const double* b = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 1])];
        const double* c = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 2])];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        n[0] = -(u[1] * v[2] - u[2] * v[1]);
        n[1] = -(u[2] * v[0] - u[0] * v[2]);
        n[2] = -(u[0] * v[1] - u[1] * v[0]);
        const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double along = (n[0] * slope[0] + n[1] * slope[1] + n[2] * slope[2]) / (area * slopeLength);
        if (area > 0.0 && std::isfinite(area) && !(slopeLength > 0.0 && along < 0.5)) return;
    }
    n[0] = n[1] = n[2] = 0.0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const float d = g.depth[id + dx + g.sx * dy + g.sxy * dz];
                n[0] += dx * d;
                n[1] += dy * d;
                n[2] += dz * d;
            }
}

// Calls visit(m) for the 26 neighbours m of a voxel off the grid border.
template <typename Visit>
void forNeighbours(const Grid& g, std::size_t id, Visit visit) {
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0 || dz != 0) visit(id + dx + g.sx * dy + g.sxy * dz);
}

// Sorts keys ascending by their upper 32 bits, keeping the order of equal ones
// (a radix sort, linear in the count).
void sortKeys(std::vector<std::uint64_t>& keys) {
    std::vector<std::uint64_t> other(keys.size());
    for (int shift = 32; shift < 64; shift += 16) {
        std::vector<std::size_t> start(65537, 0);
        for (const std::uint64_t k : keys) ++start[((k >> shift) & 0xffff) + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (const std::uint64_t k : keys) other[start[(k >> shift) & 0xffff]++] = k;
        keys.swap(other);
    }
}

constexpr float kInverseStep[4] = {0.0f, 1.0f, 0.70710678f, 0.57735027f};

template <typename Work>
void runWorkers(int threads, Work work) {
    parallelSlices(threads, threads, [&](long long w0, long long w1) {
        for (long long w = w0; w < w1; ++w) work(static_cast<int>(w));
    });
}

// What add(id, list) appends for the part voxels off the grid border, in id
// order: slabs of z gathered by the workers, joined in their order.
template <typename T, typename Add>
std::vector<T> gatherPartVoxels(const Grid& g, int threads, Add add) {
    const int inner = g.nz - 2;
    const int slabs = std::max(1, std::min(threads, inner));
    std::vector<std::vector<T>> lists(static_cast<std::size_t>(slabs));
    runWorkers(slabs, [&](int w) {
        const int z0 = 1 + static_cast<int>(static_cast<long long>(inner) * w / slabs),
                  z1 = 1 + static_cast<int>(static_cast<long long>(inner) * (w + 1) / slabs);
        for (int z = z0; z < z1; ++z)
            for (int y = 1; y + 1 < g.ny; ++y)
                for (int x = 1; x + 1 < g.nx; ++x) {
                    const std::size_t id = g.id(x, y, z);
                    if (g.part(id)) add(id, lists[w]);
                }
    });
    std::size_t count = 0;
    for (const std::vector<T>& l : lists) count += l.size();
    std::vector<T> all;
    all.reserve(count);
    for (std::vector<T>& l : lists) {
        all.insert(all.end(), l.begin(), l.end());
        l = std::vector<T>();
    }
    return all;
}

// Runs work(begin, end) on slices of [0, count) on the workers.
template <typename Work>
void inSlices(int threads, std::size_t count, Work work) {
    parallelSlices(threads, static_cast<long long>(count), [&](long long b, long long e) {
        work(static_cast<std::size_t>(b), static_cast<std::size_t>(e));
    });
}

}  // namespace

std::vector<float> rayThickness(const std::vector<unsigned char>& voxels, std::vector<float> depth,
                                const std::vector<std::int32_t>& nearestTriangle, const PartMesh& mesh, int gridX, int gridY, int gridZ, double voxelSize, int threads,
                                const std::function<void(int)>& percent) {
    const std::size_t n = voxels.size();
    threads = std::max(1, threads);
    // The depth in voxel units, in place: the caller hands it over.
    std::vector<float> units = std::move(depth);
    const float inverse = static_cast<float>(1.0 / voxelSize);
    inSlices(threads, n, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) units[i] = voxels[i] != 0 ? std::max(units[i] * inverse, 0.0f) : 0.0f;
    });
    const Grid g{gridX, gridY, gridZ, static_cast<std::size_t>(gridX),
                 static_cast<std::size_t>(gridX) * gridY, voxels, units};

    // Voxel ids are 32-bit.
    const std::vector<std::uint32_t> surface =
        gatherPartVoxels<std::uint32_t>(g, threads, [&g](std::size_t id, std::vector<std::uint32_t>& list) {
            if (!g.part(id - 1) || !g.part(id + 1) || !g.part(id - g.sx) || !g.part(id + g.sx) ||
                !g.part(id - g.sxy) || !g.part(id + g.sxy))
                list.push_back(static_cast<std::uint32_t>(id));
        });

    // Written by the workers below first: their own pages, not the main thread's.
    std::unique_ptr<std::atomic<std::uint32_t>[]> painted(new std::atomic<std::uint32_t>[n]);
    inSlices(threads, n, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) painted[i].store(kUnpainted, std::memory_order_relaxed);
    });
    const int maxSteps = gridX + gridY + gridZ;
    const float size = static_cast<float>(voxelSize);
    constexpr std::size_t kChunk = 2048;
    std::atomic<std::size_t> next{0}, done{0};
    runWorkers(threads, [&](int worker) {
        std::vector<std::size_t> path;
        for (;;) {
            const std::size_t begin = next.fetch_add(kChunk);
            if (begin >= surface.size()) break;
            const std::size_t end = std::min(begin + kChunk, surface.size());
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t id = surface[k];
                const int z = static_cast<int>(id / g.sxy), y = static_cast<int>((id % g.sxy) / g.sx),
                          x = static_cast<int>(id % g.sx);
                double inward[3];
                inwardNormal(g, id, nearestTriangle, mesh, inward);
                castRay(g, id, x, y, z, inward, size, maxSteps, painted.get(), path);
            }
            const std::size_t total = done.fetch_add(end - begin) + (end - begin);
            if (worker == 0 && percent) percent(static_cast<int>(90 * total / surface.size()));
        }
    });

    std::vector<float> thickness(n);
    inSlices(threads, n, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            thickness[i] = voxels[i] != 0 ? fromBits(painted[i].load(std::memory_order_relaxed)) : 0.0f;
    });
    painted.reset();
    if (percent) percent(92);

    // A voxel's wall is also the wall of every voxel deeper along its steepest
    // ascent of the depth field, up to the wall's middle: each voxel takes the
    // least crossing along that path. This reaches the voxels that only rays
    // running along a face crossed (a plate's end, a block's edge, a cylinder's
    // cap) and never brings a thinner wall's value into a thicker one, as the
    // path only deepens. The next voxel on the path is strictly deeper, so in
    // order of falling depth every voxel finds its successor's least crossing
    // final: one pass, over the part voxels only.
    // (depth bits, inverted) << 32 | id
    std::vector<std::uint64_t> deepestFirst =
        gatherPartVoxels<std::uint64_t>(g, threads, [&](std::size_t id, std::vector<std::uint64_t>& list) {
            list.push_back(static_cast<std::uint64_t>(~bits(units[id])) << 32 | static_cast<std::uint32_t>(id));
        });
    sortKeys(deepestFirst);
    if (percent) percent(95);
    // Each voxel's next one up the ascent, by the workers; the least crossing
    // then flows down the paths in order of falling depth, on one thread.
    std::vector<std::uint32_t> up(deepestFirst.size());
    inSlices(threads, deepestFirst.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const std::size_t id = static_cast<std::uint32_t>(deepestFirst[k]);
            std::size_t best = id;
            float bestRise = 0.0f;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const std::size_t m = id + dx + g.sx * dy + g.sxy * dz;
                        const float rise = (units[m] - units[id]) * kInverseStep[dx * dx + dy * dy + dz * dz];
                        if (rise > bestRise) bestRise = rise, best = m;
                    }
            up[k] = static_cast<std::uint32_t>(best);
        }
    });
    for (std::size_t k = 0; k < deepestFirst.size(); ++k) {
        const std::size_t id = static_cast<std::uint32_t>(deepestFirst[k]);
        if (up[k] != id) thickness[id] = std::min(thickness[id], thickness[up[k]]);
    }
    up = std::vector<std::uint32_t>();
    deepestFirst = std::vector<std::uint64_t>();
    // Voxels no ray reached on the way to their wall's middle, nor any voxel
    // deeper along their path (the path ended on a ridge's bump, as at a
    // cylinder's cap): the value of the nearest voxel that has one, by a
    // breadth-first spread, in id order so that the result is repeatable.
    const float unpainted = fromBits(kUnpainted);
    std::vector<std::size_t> queue =
        gatherPartVoxels<std::size_t>(g, threads, [&](std::size_t id, std::vector<std::size_t>& list) {
            if (thickness[id] == unpainted) return;
            bool borders = false;
            forNeighbours(g, id, [&](std::size_t m) { borders = borders || (voxels[m] != 0 && thickness[m] == unpainted); });
            if (borders) list.push_back(id);
        });
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t id = queue[head];
        forNeighbours(g, id, [&](std::size_t m) {
            if (voxels[m] != 0 && thickness[m] == unpainted) {
                thickness[m] = thickness[id];
                queue.push_back(m);
            }
        });
    }
    // A body no ray measured: twice the depth, the ball that fits there.
    inSlices(threads, n, [&](std::size_t b, std::size_t e) {
        for (std::size_t id = b; id < e; ++id)
            if (voxels[id] != 0 && thickness[id] == unpainted) thickness[id] = (2.0f * units[id] + 0.5f) * size;
    });
    if (percent) percent(100);
    return thickness;
}

}  // namespace velidor::host
