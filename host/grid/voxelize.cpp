#include "grid/voxelize.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Dense.h>
#include <openvdb/tools/MeshToVolume.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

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
                  double voxelBudget, double memoryBudget) {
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
    if (cells * kBytesPerGridVoxel > memoryBudget)
        throw InputError(path + ": a grid of " + size + " needs about " + formatMb(cells * kBytesPerGridVoxel) +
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

void classifySurface(std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ) {
    const std::size_t gx = gridX, gxy = static_cast<std::size_t>(gridX) * gridY;
    std::vector<unsigned char> part(voxels.size());
    for (std::size_t i = 0; i < voxels.size(); ++i) part[i] = voxels[i] != 0;
    for (int z = 0; z < gridZ; ++z)
        for (int y = 0; y < gridY; ++y)
            for (int x = 0; x < gridX; ++x) {
                const std::size_t id = x + gx * y + gxy * z;
                if (!part[id]) continue;
                if (x == 0 || y == 0 || z == 0 || x == gridX - 1 || y == gridY - 1 || z == gridZ - 1) {
                    voxels[id] = kOutsideByte;
                    continue;
                }
                const bool exposed = !part[id - 1] || !part[id + 1] || !part[id - gx] || !part[id + gx] ||
                                     !part[id - gxy] || !part[id + gxy];
                voxels[id] = exposed ? kSurfaceByte : kInteriorByte;
            }
}

namespace {

// A voxel centre exactly on a face would count as inside on both a part's
// lower and upper faces (a cube gains a layer of voxels). Shifting the mesh by
// a small fraction of a voxel, more than a float's rounding at the largest
// grid, turns that into a half-open rule: centres on a face facing the lower
// side of an axis are inside, on a face facing its upper side outside.
constexpr double kTieShift = 1.0 / 256.0;

// Mesh vertex in index space: voxel (i, j, k) has its centre at (i, j, k).
inline void toIndex(const PartMesh& mesh, const GridPlan& grid, int v, double out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = (mesh.coords[3 * static_cast<std::size_t>(v) + k] - grid.origin[k]) / grid.voxelSize - 0.5 - kTieShift;
}

std::vector<float> outsideDistanceSquared(const std::vector<unsigned char>& voxels, const GridPlan& grid, int threads);

void signedDistanceVoxels(const PartMesh& mesh, VoxelPart& part, Progress& progress, int threads) {
    const GridPlan& grid = part.grid;
    openvdb::initialize();
    std::vector<openvdb::Vec3s> points(mesh.vertexCount());
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        double p[3];
        toIndex(mesh, grid, v, p);
        points[v] = openvdb::Vec3s(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    std::vector<openvdb::Vec3I> triangles(mesh.triangleCount());
    for (int t = 0; t < mesh.triangleCount(); ++t)
        triangles[t] = openvdb::Vec3I(mesh.triangles[3 * t], mesh.triangles[3 * t + 1], mesh.triangles[3 * t + 2]);
    progress.percent(10);
    const auto transform = openvdb::math::Transform::createLinearTransform(1.0);
    // The interior band spans the whole grid, so every inside voxel gets its depth.
    const float interiorBand = static_cast<float>(std::max({grid.gridX, grid.gridY, grid.gridZ}));
    const openvdb::tools::QuadAndTriangleDataAdapter<openvdb::Vec3s, openvdb::Vec3I> adapter(points, triangles);
    openvdb::Int32Grid::Ptr closest = openvdb::Int32Grid::create(-1);
    openvdb::util::NullInterrupter interrupter;
    openvdb::FloatGrid::Ptr sdf = openvdb::tools::meshToVolume<openvdb::FloatGrid>(
        interrupter, adapter, *transform, 2.0f, interiorBand, 0, closest.get());
    progress.percent(70);
    const openvdb::CoordBBox box(openvdb::Coord(0, 0, 0),
                                 openvdb::Coord(grid.gridX - 1, grid.gridY - 1, grid.gridZ - 1));
    openvdb::tools::Dense<float, openvdb::tools::LayoutXYZ> dense(box, sdf->background());
    openvdb::tools::copyToDense(*sdf, dense);
    const float* values = dense.data();
    const float scale = static_cast<float>(grid.voxelSize);
    // Each voxel counts the share of it inside, which for a plane through the
    // voxel is about half a voxel less its signed distance: a centre on a face
    // counts half, not wholly in or out.
    double inside = 0.0;
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        if (values[i] < 0.0f) {
            part.voxels[i] = 1;
            part.depth[i] = -values[i] * scale;
        }
        inside += std::clamp(0.5 - static_cast<double>(values[i]), 0.0, 1.0);
    }
    part.partVolume = inside * grid.voxelSize * grid.voxelSize * grid.voxelSize;
    // Where shells overlap, their faces inside the part pull the distance to
    // the nearest triangle down to nothing. There the distance to the nearest
    // voxel outside (less half a voxel, as the surface lies between) replaces
    // it: elsewhere it agrees with the triangles' distance within its rounding
    // (most at concave corners, which lie between voxel centres).
    const std::vector<float> d2 = outsideDistanceSquared(part.voxels, grid, threads);
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        if (!part.voxels[i]) continue;
        const float outside = static_cast<float>((std::sqrt(d2[i]) - 0.5) * grid.voxelSize);
        if (part.depth[i] < outside - 2.0f * scale) part.depth[i] = outside;
    }
    // The closest triangle of the voxels next to the surface, for their normals.
    part.nearestTriangle.assign(part.voxels.size(), -1);
    const auto accessor = closest->getConstAccessor();
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        if (part.voxels[i] == 0 || values[i] < -1.5f) continue;
        const std::array<std::size_t, 3> c = grid.coordinates(i);
        part.nearestTriangle[i] = accessor.getValue(
            openvdb::Coord(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])));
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
std::vector<float> outsideDistanceSquared(const std::vector<unsigned char>& voxels, const GridPlan& grid,
                                          int threads) {
    const int dims[3] = {grid.gridX, grid.gridY, grid.gridZ};
    const std::size_t strides[3] = {1, static_cast<std::size_t>(grid.gridX), grid.layerSize()};
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> d2(voxels.size());
    for (std::size_t i = 0; i < d2.size(); ++i) d2[i] = voxels[i] ? inf : 0.0f;
    const int longest = std::max({dims[0], dims[1], dims[2]});
    if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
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
        std::vector<std::thread> workers;
        const int band = (dims[w] + threads - 1) / threads;
        for (int t = 1; t < threads; ++t) {
            const int w0 = t * band, w1 = std::min(dims[w], w0 + band);
            if (w0 < w1) workers.emplace_back(lines, w0, w1);
        }
        lines(0, std::min(dims[w], band));
        for (std::thread& worker : workers) worker.join();
    }
    return d2;
}

void votedVoxels(const PartMesh& mesh, VoxelPart& part, Progress& progress, int threads) {
    const GridPlan& grid = part.grid;
    const int dims[3] = {grid.gridX, grid.gridY, grid.gridZ};
    const std::size_t strides[3] = {1, static_cast<std::size_t>(grid.gridX),
                                    static_cast<std::size_t>(grid.gridX) * grid.gridY};
    std::vector<unsigned char> votes(part.voxels.size(), 0);
    std::vector<double> index(3 * static_cast<std::size_t>(mesh.vertexCount()));
    for (int v = 0; v < mesh.vertexCount(); ++v) toIndex(mesh, grid, v, &index[3 * static_cast<std::size_t>(v)]);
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

VoxelPart voxelize(const PartMesh& mesh, const GridPlan& grid, bool closed, Progress& progress, int threads) {
    VoxelPart part;
    part.grid = grid;
    part.voxels.assign(grid.voxelCount(), 0);
    part.depth.assign(grid.voxelCount(), 0.0f);
    part.votedInside = !closed;
    if (closed && threads > 0) {
        // The distance field's library runs on a task pool; an arena holds it to the threads asked for.
        tbb::task_arena arena(threads);
        arena.execute([&] { signedDistanceVoxels(mesh, part, progress, threads); });
    } else if (closed) {
        signedDistanceVoxels(mesh, part, progress, threads);
    } else {
        votedVoxels(mesh, part, progress, threads);
    }
    classifySurface(part.voxels, grid.gridX, grid.gridY, grid.gridZ);
    part.partVoxelCount = 0;
    for (std::size_t i = 0; i < part.voxels.size(); ++i) {
        if (part.voxels[i] == kOutsideByte) part.depth[i] = 0.0f;
        else ++part.partVoxelCount;
    }
    progress.percent(100);
    return part;
}

}  // namespace velidor::host
