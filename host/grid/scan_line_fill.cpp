#include "grid/scan_line_fill.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "base/worker_threads.h"

namespace velidor::host {

std::vector<double> indexSpaceVertices(const PartMesh& mesh, const GridPlan& grid) {
    std::vector<double> index(3 * static_cast<std::size_t>(mesh.vertexCount()));
    for (std::size_t v = 0; v < static_cast<std::size_t>(mesh.vertexCount()); ++v)
        for (int k = 0; k < 3; ++k)
            index[3 * v + k] = (mesh.coords[3 * v + k] - grid.origin[k]) / grid.voxelSize - 0.5 - kTieShift;
    return index;
}

namespace {

struct Crossing {
    float x;        // where the row's centre line meets the triangle, index units
    std::int32_t w; // +1 entering (the face looks towards -x), -1 leaving
};

// Edge function of (p, q) at point (y, z) in the y-z plane, evaluated from the
// lexicographically smaller end so that both triangles of an edge get exactly
// opposite values.
inline double edgeValue(const double* p, const double* q, double y, double z) {
    const bool forward = p[1] < q[1] || (p[1] == q[1] && p[2] < q[2]);
    const double* a = forward ? p : q;
    const double* b = forward ? q : p;
    const double e = (b[1] - a[1]) * (z - a[2]) - (b[2] - a[2]) * (y - a[1]);
    return forward ? e : -e;
}

// Of an edge's two directions exactly one owns the points on it.
inline bool ownsEdge(const double* p, const double* q) {
    const double dy = q[1] - p[1], dz = q[2] - p[2];
    return dz > 0.0 || (dz == 0.0 && dy < 0.0);
}

inline bool covers(double e, const double* p, const double* q) { return e > 0.0 || (e == 0.0 && ownsEdge(p, q)); }

// Calls visit(row, crossing) for every row centre line (j, k), k in [k0, k1),
// that triangle t crosses.
template <typename Visit>
void crossingsOf(const PartMesh& mesh, const std::vector<double>& index, int t, int gridY, int k0, int k1,
                 Visit visit) {
    const double* a = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * static_cast<std::size_t>(t)])];
    const double* b = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * static_cast<std::size_t>(t) + 1])];
    const double* c = &index[3 * static_cast<std::size_t>(mesh.triangles[3 * static_cast<std::size_t>(t) + 2])];
    const double zLo = std::min({a[2], b[2], c[2]}), zHi = std::max({a[2], b[2], c[2]});
    const int kb = std::max(k0, static_cast<int>(std::ceil(zLo))), ke = std::min(k1 - 1, static_cast<int>(std::floor(zHi)));
    if (kb > ke) return;
    const double yLo = std::min({a[1], b[1], c[1]}), yHi = std::max({a[1], b[1], c[1]});
    const int jb = std::max(0, static_cast<int>(std::ceil(yLo))), je = std::min(gridY - 1, static_cast<int>(std::floor(yHi)));
    if (jb > je) return;
    const double area = (b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]);
    if (area == 0.0 || !std::isfinite(area)) return;  // parallel to the rows: its neighbours hold the crossing
    // Counter-clockwise in the y-z plane; the normal's x is the area's sign.
    const double* p0 = a;
    const double* p1 = area > 0.0 ? b : c;
    const double* p2 = area > 0.0 ? c : b;
    const std::int32_t w = area > 0.0 ? -1 : 1;
    for (int k = kb; k <= ke; ++k)
        for (int j = jb; j <= je; ++j) {
            const double e0 = edgeValue(p1, p2, j, k), e1 = edgeValue(p2, p0, j, k), e2 = edgeValue(p0, p1, j, k);
            if (!covers(e0, p1, p2) || !covers(e1, p2, p0) || !covers(e2, p0, p1)) continue;
            const double sum = e0 + e1 + e2;
            const double x = sum > 0.0 ? (e0 * p0[0] + e1 * p1[0] + e2 * p2[0]) / sum : p0[0];
            visit(j + static_cast<std::size_t>(gridY) * k, Crossing{static_cast<float>(x), w});
        }
}

}  // namespace

ScanLineFill fillByScanLines(const PartMesh& mesh, const std::vector<double>& index, const GridPlan& grid,
                             bool windingRule, int threads, std::vector<unsigned char>& voxels) {
    const std::size_t rows = static_cast<std::size_t>(grid.gridY) * grid.gridZ;
    const int triangles = mesh.triangleCount();
    // Rows in slabs of z, one slab per worker; each worker gathers the
    // crossings of its own rows, counted first so they go into one array.
    std::vector<std::uint32_t> start(rows + 1, 0);
    std::atomic<bool> overlapping{false};
    threads = std::max(1, std::min(threads, grid.gridZ));
    const int slab = (grid.gridZ + threads - 1) / threads;
    std::vector<Crossing> crossings;
    auto count = [&](long long s0, long long s1) {
        for (long long s = s0; s < s1; ++s) {
            const int k0 = static_cast<int>(s) * slab, k1 = std::min(grid.gridZ, k0 + slab);
            for (int t = 0; t < triangles; ++t)
                crossingsOf(mesh, index, t, grid.gridY, k0, k1, [&](std::size_t row, Crossing) { ++start[row + 1]; });
        }
    };
    parallelSlices(threads, threads, count);
    for (std::size_t r = 0; r < rows; ++r) start[r + 1] += start[r];
    crossings.resize(start[rows]);
    auto gather = [&](long long s0, long long s1) {
        for (long long s = s0; s < s1; ++s) {
            const int k0 = static_cast<int>(s) * slab, k1 = std::min(grid.gridZ, k0 + slab);
            if (k0 >= k1) continue;
            std::vector<std::uint32_t> next(start.begin() + static_cast<std::size_t>(k0) * grid.gridY,
                                            start.begin() + static_cast<std::size_t>(k1) * grid.gridY);
            const std::size_t first = static_cast<std::size_t>(k0) * grid.gridY;
            for (int t = 0; t < triangles; ++t)
                crossingsOf(mesh, index, t, grid.gridY, k0, k1,
                            [&](std::size_t row, Crossing c) { crossings[next[row - first]++] = c; });
            bool twice = false;
            const std::size_t gx = static_cast<std::size_t>(grid.gridX);
            for (std::size_t row = first; row < static_cast<std::size_t>(k1) * grid.gridY; ++row) {
                Crossing* begin = crossings.data() + start[row];
                Crossing* end = crossings.data() + start[row + 1];
                if (begin == end) continue;
                std::sort(begin, end, [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
                // Voxel i has passed the crossings at x <= i: a centre on a face
                // entering the part is inside, on one leaving it outside.
                unsigned char* line = voxels.data() + row * gx;
                int winding = 0;
                for (Crossing* c = begin; c != end; ++c) {
                    winding += c->w;
                    const bool inside = windingRule ? winding != 0 : (winding & 1) != 0;
                    twice = twice || (windingRule && (winding > 1 || winding < -1));
                    if (!inside || c + 1 == end) continue;
                    const double from = std::max(0.0, std::ceil(static_cast<double>(c->x)));
                    const double to = std::min(static_cast<double>(gx), std::ceil(static_cast<double>(c[1].x)));
                    if (from < to) std::fill(line + static_cast<std::size_t>(from), line + static_cast<std::size_t>(to), 1);
                }
            }
            if (twice) overlapping = true;
        }
    };
    parallelSlices(threads, threads, gather);
    ScanLineFill result;
    result.overlapping = overlapping;
    return result;
}

}  // namespace velidor::host
