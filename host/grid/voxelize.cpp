#include "grid/voxelize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

#include "base/worker_threads.h"
#include "grid/memory_estimate.h"
#include "grid/scan_line_fill.h"
#include "grid/surface_distance.h"

namespace velidor::host {

namespace {

std::string formatMb(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / (1024.0 * 1024.0));
    return text;
}

// Grid voxels along one axis for an extent, margins included; a double, so
// that counts too large for an int can still be refused.
double cellsFor(double extent, double voxelSize) { return std::ceil(extent / voxelSize) + 2.0 * kGridMargin; }

}  // namespace

GridPlan planGrid(const std::string& path, const double lo[3], const double hi[3], double voxelSize,
                  double voxelBudget, double memoryBudget, double triangles, int workers) {
    double extent[3];
    for (int k = 0; k < 3; ++k) extent[k] = std::max(hi[k] - lo[k], 0.0);
    if (!(voxelSize > 0.0)) {
        // Start from the size that spreads the budget over the box, then grow it
        // until the margins and rounding fit as well.
        const double box = std::max(extent[0], 1e-9) * std::max(extent[1], 1e-9) * std::max(extent[2], 1e-9);
        voxelSize = std::cbrt(box / std::max(voxelBudget, 1.0));
        const double longest = std::max({extent[0], extent[1], extent[2]});
        voxelSize = std::max(voxelSize, longest / 4096.0);
        if (!(voxelSize > 0.0)) voxelSize = 1.0;
        for (int i = 0; i < 200; ++i) {
            const double cells = cellsFor(extent[0], voxelSize) * cellsFor(extent[1], voxelSize) *
                                 cellsFor(extent[2], voxelSize);
            if (cells <= voxelBudget) break;
            voxelSize *= 1.01;
        }
    }
    const double nx = cellsFor(extent[0], voxelSize), ny = cellsFor(extent[1], voxelSize),
                 nz = cellsFor(extent[2], voxelSize);
    const double cells = nx * ny * nz;
    char size[96];
    std::snprintf(size, sizeof size, "%.0f x %.0f x %.0f voxels of %g mm", nx, ny, nz, voxelSize);
    if (!(cells <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw InputError(path + ": a grid of " + size + " exceeds the library's 32-bit voxel ids; use a larger --voxel");
    const double needed = runMemoryBytes(cells, triangles, workers);
    if (needed > memoryBudget)
        throw InputError(path + ": a grid of " + size + " needs about " + formatMb(needed) +
                         ", more than the memory budget of " + formatMb(memoryBudget) +
                         "; use a larger --voxel or raise --memory");
    GridPlan plan;
    plan.gridX = static_cast<int>(nx);
    plan.gridY = static_cast<int>(ny);
    plan.gridZ = static_cast<int>(nz);
    plan.voxelSize = voxelSize;
    for (int k = 0; k < 3; ++k) plan.origin[k] = lo[k] - kGridMargin * voxelSize;
    return plan;
}

namespace {

// Part voxels never touch the grid's border, so every one has six neighbours.
void clearBorder(std::vector<unsigned char>& voxels, const GridPlan& g) {
    const std::size_t gx = g.gridX, gxy = g.layerSize();
    for (std::size_t z = 0; z < static_cast<std::size_t>(g.gridZ); ++z)
        for (std::size_t y = 0; y < static_cast<std::size_t>(g.gridY); ++y) {
            unsigned char* row = voxels.data() + gx * y + gxy * z;
            if (z == 0 || y == 0 || z + 1 == static_cast<std::size_t>(g.gridZ) || y + 1 == static_cast<std::size_t>(g.gridY)) {
                std::fill(row, row + gx, kOutsideByte);
            } else {
                row[0] = kOutsideByte;
                row[gx - 1] = kOutsideByte;
            }
        }
}

}  // namespace

void classifySurface(std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ, int threads) {
    if (threads <= 0) threads = availableCores();
    GridPlan g;
    g.gridX = gridX, g.gridY = gridY, g.gridZ = gridZ;
    clearBorder(voxels, g);
    // In place: a part voxel stays non-zero whichever byte it has become. Slabs
    // of z go even ones first, then odd ones, so no slab is read while written.
    const std::size_t gx = gridX, gxy = static_cast<std::size_t>(gridX) * gridY;
    const int inner = gridZ - 2, slabs = std::max(1, std::min(inner, 2 * threads));
    const int slab = inner > 0 ? (inner + slabs - 1) / slabs : 0;
    for (int parity = 0; parity < 2 && inner > 0; ++parity)
        parallelSlices(threads, (slabs + 1 - parity) / 2, [&](long long s0, long long s1) {
            for (long long s = s0; s < s1; ++s) {
                const int z0 = 1 + static_cast<int>(2 * s + parity) * slab, z1 = std::min(gridZ - 1, z0 + slab);
                for (std::size_t z = z0; z < static_cast<std::size_t>(std::max(z0, z1)); ++z)
                    for (std::size_t y = 1; y + 1 < static_cast<std::size_t>(gridY); ++y)
                        for (std::size_t x = 1; x + 1 < static_cast<std::size_t>(gridX); ++x) {
                            const std::size_t id = x + gx * y + gxy * z;
                            if (!voxels[id]) continue;
                            const bool exposed = !voxels[id - 1] || !voxels[id + 1] || !voxels[id - gx] ||
                                                 !voxels[id + gx] || !voxels[id - gxy] || !voxels[id + gxy];
                            voxels[id] = exposed ? kSurfaceByte : kInteriorByte;
                        }
            }
        });
}

namespace {

std::vector<float> outsideDistanceSquared(const std::vector<unsigned char>& voxels, const GridPlan& grid, int threads);

// A closed mesh: the inside row by row, the depth and closest triangle from
// the triangles themselves.
void scanLineVoxels(const PartMesh& mesh, VoxelPart& part, bool oriented, Progress& progress, int threads) {
    const GridPlan& grid = part.grid;
    const std::vector<double> index = indexSpaceVertices(mesh, grid);
    const ScanLineFill fill = fillByScanLines(mesh, index, grid, oriented, threads, part.voxels);
    clearBorder(part.voxels, grid);
    progress.percent(30);
    std::vector<std::int32_t>& closest = part.nearestTriangle;
    surfaceDistance(mesh, index, grid, part.voxels, threads, part.depth, closest);
    progress.percent(80);
    const float scale = static_cast<float>(grid.voxelSize);
    // Each voxel counts the share of it inside, which for a plane through the
    // voxel is about half a voxel less its signed distance: a centre on a face
    // counts half, not wholly in or out.
    double inside = 0.0;
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        const double d = part.depth[i];
        if (part.voxels[i]) inside += std::clamp(0.5 + d, 0.0, 1.0);
        else if (closest[i] >= 0) inside += std::clamp(0.5 - d, 0.0, 1.0);
    }
    part.partVolume = inside * grid.voxelSize * grid.voxelSize * grid.voxelSize;
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        // The closest triangle only next to the surface, where it gives a normal.
        if (part.voxels[i] == 0 || part.depth[i] > 1.5f) closest[i] = -1;
        part.depth[i] = part.voxels[i] ? part.depth[i] * scale : 0.0f;
    }
    // Where shells overlap, their faces inside the part pull the distance to
    // the nearest triangle down to nothing. There the distance to the nearest
    // voxel outside (less half a voxel, as the surface lies between) replaces
    // it: elsewhere it agrees with the triangles' distance within its rounding
    // (most at concave corners, which lie between voxel centres).
    if (fill.overlapping) {
        const std::vector<float> d2 = outsideDistanceSquared(part.voxels, grid, threads);
        for (std::size_t i = 0; i < part.voxels.size(); ++i) {
            if (!part.voxels[i]) continue;
            const float outside = static_cast<float>((std::sqrt(d2[i]) - 0.5) * grid.voxelSize);
            if (part.depth[i] < outside - 2.0f * scale) part.depth[i] = outside;
        }
    }
}

// Squared distance transform along one line (lower envelope of parabolas).
void distanceLine(const float* f, int n, float* d, int* v, float* z) {
    const float inf = std::numeric_limits<float>::infinity();
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] == inf) continue;
        float s = -inf;
        while (k >= 0) {
            const int p = v[k];
            s = ((f[q] + static_cast<float>(q) * q) - (f[p] + static_cast<float>(p) * p)) / (2.0f * (q - p));
            if (s > z[k]) break;
            --k;
        }
        ++k;
        v[k] = q;
        z[k] = k == 0 ? -inf : s;
        z[k + 1] = inf;
    }
    if (k < 0) {
        for (int q = 0; q < n; ++q) d[q] = inf;
        return;
    }
    int j = 0;
    for (int q = 0; q < n; ++q) {
        while (z[j + 1] < q) ++j;
        const float dq = static_cast<float>(q - v[j]);
        d[q] = dq * dq + f[v[j]];
    }
}

// Per voxel, the squared distance (voxel units) from its centre to the nearest
// centre of a voxel outside the part: an exact distance transform, line by
// line along each axis, the lines shared among worker threads.
std::vector<float> outsideDistanceSquared(const std::vector<unsigned char>& voxels, const GridPlan& grid, int threads) {
    const int dims[3] = {grid.gridX, grid.gridY, grid.gridZ};
    const std::size_t strides[3] = {1, static_cast<std::size_t>(grid.gridX), grid.layerSize()};
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> d2(voxels.size());
    for (std::size_t i = 0; i < d2.size(); ++i) d2[i] = voxels[i] ? inf : 0.0f;
    const int longest = std::max({dims[0], dims[1], dims[2]});
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        auto lines = [&](int w0, int w1) {
            std::vector<float> line(longest), out(longest), z(longest + 1);
            std::vector<int> v(longest);
            for (int iw = w0; iw < w1; ++iw)
                for (int iu = 0; iu < dims[u]; ++iu) {
                    const std::size_t base = iu * strides[u] + iw * strides[w];
                    for (int k = 0; k < dims[axis]; ++k) line[k] = d2[base + k * strides[axis]];
                    distanceLine(line.data(), dims[axis], out.data(), v.data(), z.data());
                    for (int k = 0; k < dims[axis]; ++k) d2[base + k * strides[axis]] = out[k];
                }
        };
        parallelSlices(threads, dims[w], [&](long long w0, long long w1) { lines(static_cast<int>(w0), static_cast<int>(w1)); });
    }
    return d2;
}

void votedVoxels(const PartMesh& mesh, VoxelPart& part, Progress& progress, int threads) {
    const GridPlan& grid = part.grid;
    const int dims[3] = {grid.gridX, grid.gridY, grid.gridZ};
    const std::size_t strides[3] = {1, static_cast<std::size_t>(grid.gridX),
                                    static_cast<std::size_t>(grid.gridX) * grid.gridY};
    std::vector<unsigned char> votes(part.voxels.size(), 0);
    const std::vector<double> index = indexSpaceVertices(mesh, grid);
    // Rays run a hair off the voxel centres so that they miss shared edges and vertices.
    const double nudge[3] = {1.3e-6, 2.9e-6, 0.7e-6};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        std::vector<std::vector<float>> hits(static_cast<std::size_t>(dims[u]) * dims[w]);
        for (int t = 0; t < mesh.triangleCount(); ++t) {
            const double* a = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * t])];
            const double* b = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 1])];
            const double* c = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 2])];
            const double area = (b[u] - a[u]) * (c[w] - a[w]) - (b[w] - a[w]) * (c[u] - a[u]);
            if (area == 0.0) continue;
            const int u0 = std::max(0, static_cast<int>(std::ceil(std::min({a[u], b[u], c[u]}) - nudge[u])));
            const int u1 = std::min(dims[u] - 1, static_cast<int>(std::floor(std::max({a[u], b[u], c[u]}) - nudge[u])));
            const int w0 = std::max(0, static_cast<int>(std::ceil(std::min({a[w], b[w], c[w]}) - nudge[w])));
            const int w1 = std::min(dims[w] - 1, static_cast<int>(std::floor(std::max({a[w], b[w], c[w]}) - nudge[w])));
            for (int iw = w0; iw <= w1; ++iw)
                for (int iu = u0; iu <= u1; ++iu) {
                    const double pu = iu + nudge[u], pw = iw + nudge[w];
                    const double l0 = ((b[u] - pu) * (c[w] - pw) - (b[w] - pw) * (c[u] - pu)) / area;
                    const double l1 = ((c[u] - pu) * (a[w] - pw) - (c[w] - pw) * (a[u] - pu)) / area;
                    const double l2 = 1.0 - l0 - l1;
                    if (l0 < 0.0 || l1 < 0.0 || l2 < 0.0) continue;
                    hits[iu + static_cast<std::size_t>(dims[u]) * iw].push_back(
                        static_cast<float>(l0 * a[axis] + l1 * b[axis] + l2 * c[axis]));
                }
        }
        for (int iw = 0; iw < dims[w]; ++iw)
            for (int iu = 0; iu < dims[u]; ++iu) {
                std::vector<float>& ray = hits[iu + static_cast<std::size_t>(dims[u]) * iw];
                std::sort(ray.begin(), ray.end());
                // An unpaired last crossing (a hole on this ray) adds nothing.
                for (std::size_t h = 0; h + 1 < ray.size(); h += 2) {
                    const int k0 = std::max(0, static_cast<int>(std::ceil(ray[h])));
                    // Half open, so that a centre on a face counts on one side only.
                    const int k1 = std::min(dims[axis] - 1, static_cast<int>(std::ceil(ray[h + 1])) - 1);
                    const std::size_t base = iu * strides[u] + iw * strides[w];
                    for (int k = k0; k <= k1; ++k) ++votes[base + k * strides[axis]];
                }
            }
        progress.percent(20 + 20 * axis);
    }
    std::size_t inside = 0;
    for (std::size_t i = 0; i < votes.size(); ++i) inside += part.voxels[i] = votes[i] >= 2;
    part.partVolume = static_cast<double>(inside) * grid.voxelSize * grid.voxelSize * grid.voxelSize;

    // Depth from a distance transform of the mask: distance to the nearest
    // outside voxel centre less half a voxel, as the surface lies between them.
    const std::vector<float> d2 = outsideDistanceSquared(part.voxels, grid, threads);
    for (std::size_t i = 0; i < d2.size(); ++i)
        if (part.voxels[i]) part.depth[i] = static_cast<float>((std::sqrt(d2[i]) - 0.5) * grid.voxelSize);
}

}  // namespace

VoxelPart voxelize(const PartMesh& mesh, const GridPlan& grid, bool closed, Progress& progress, int threads,
                    bool oriented) {
    if (threads <= 0) threads = availableCores();
    VoxelPart part;
    part.grid = grid;
    part.voxels.assign(grid.voxelCount(), 0);
    part.depth.assign(grid.voxelCount(), 0.0f);
    part.votedInside = !closed;
    if (closed) scanLineVoxels(mesh, part, oriented, progress, threads);
    else votedVoxels(mesh, part, progress, threads);
    classifySurface(part.voxels, grid.gridX, grid.gridY, grid.gridZ, threads);
    part.partVoxelCount = 0;
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        if (part.voxels[i] == kOutsideByte) part.depth[i] = 0.0f;
        else ++part.partVoxelCount;
    }
    progress.percent(100);
    return part;
}

}  // namespace velidor::host
