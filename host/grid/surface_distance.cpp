#include "grid/surface_distance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/worker_threads.h"

namespace velidor::host {

namespace {

// Squared distance from p to triangle (a, b, c), by the region of the closest point.
double pointTriangleDistanceSquared(const double p[3], const double* a, const double* b, const double* c) {
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    double q[3];
    auto at = [&](const double* o, const double* d, double t) {
        for (int k = 0; k < 3; ++k) q[k] = o[k] + t * d[k];
    };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        at(a, ab, 0.0);
    } else {
        const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
        const double d3 = dot(ab, bp), d4 = dot(ac, bp);
        const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double d5 = dot(ab, cp), d6 = dot(ac, cp);
        const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d3 >= 0.0 && d4 <= d3) {
            at(b, ab, 0.0);
        } else if (d6 >= 0.0 && d5 <= d6) {
            at(c, ab, 0.0);
        } else if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
            at(a, ab, d1 / (d1 - d3));
        } else if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
            at(a, ac, d2 / (d2 - d6));
        } else if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
            const double bc[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            at(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        } else {
            const double sum = va + vb + vc;
            if (!(sum > 0.0)) {
                at(a, ab, 0.0);  // degenerate: its corner
            } else {
                const double v = vb / sum, w = vc / sum;
                for (int k = 0; k < 3; ++k) q[k] = a[k] + v * ab[k] + w * ac[k];
            }
        }
    }
    const double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    return dot(d, d);
}

struct Triangles {
    const PartMesh& mesh;
    const std::vector<double>& index;
    const double* corner(std::int32_t t, int k) const {
        return &index[3 * static_cast<std::size_t>(mesh.triangles[3 * static_cast<std::size_t>(t) + k])];
    }
    double distanceSquared(std::int32_t t, const double p[3]) const {
        return pointTriangleDistanceSquared(p, corner(t, 0), corner(t, 1), corner(t, 2));
    }
};

constexpr std::int32_t kNone = -1;

}  // namespace

void surfaceDistance(const PartMesh& mesh, const std::vector<double>& index, const GridPlan& grid,
                     const std::vector<unsigned char>& inside, int threads, std::vector<float>& distance,
                     std::vector<std::int32_t>& closest) {
    const std::size_t n = grid.voxelCount();
    const std::size_t sx = 1, sy = static_cast<std::size_t>(grid.gridX), sz = grid.layerSize();
    const Triangles tris{mesh, index};
    distance.assign(n, 0.0f);
    closest.assign(n, kNone);
    // The surface shell, both sides: the face between a part voxel and an empty
    // neighbour has the surface crossing it, so the nearest triangle is within a voxel.
    std::vector<unsigned char> shell(n, 0);
    parallelSlices(threads, grid.gridZ - 2, [&](long long z0, long long z1) {
        for (std::size_t z = z0 + 1; z < static_cast<std::size_t>(z1 + 1); ++z)
            for (std::size_t y = 1; y + 1 < static_cast<std::size_t>(grid.gridY); ++y)
                for (std::size_t x = 1; x + 1 < static_cast<std::size_t>(grid.gridX); ++x) {
                    const std::size_t id = x + sy * y + sz * z;
                    const unsigned char c = inside[id];
                    shell[id] = (inside[id - sx] != c || inside[id + sx] != c || inside[id - sy] != c ||
                                 inside[id + sy] != c || inside[id - sz] != c || inside[id + sz] != c);
                }
    });
    // Shell voxels test each triangle whose box, grown by a voxel, holds their
    // centre; workers own slabs of z, so each voxel has one writer.
    const int triangles = mesh.triangleCount();
    const int slabs = std::max(1, std::min(threads, grid.gridZ));
    const int slab = (grid.gridZ + slabs - 1) / slabs;
    parallelSlices(slabs, slabs, [&](long long s0, long long s1) {
        for (long long s = s0; s < s1; ++s) {
            const int k0 = static_cast<int>(s) * slab, k1 = std::min(grid.gridZ, k0 + slab);
            for (int t = 0; t < triangles; ++t) {
                const double* a = tris.corner(t, 0);
                const double* b = tris.corner(t, 1);
                const double* c = tris.corner(t, 2);
                int lo[3], hi[3];
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::max(0, static_cast<int>(std::ceil(std::min({a[k], b[k], c[k]}) - 1.0)));
                    hi[k] = std::min(grid.size(k) - 1, static_cast<int>(std::floor(std::max({a[k], b[k], c[k]}) + 1.0)));
                }
                lo[2] = std::max(lo[2], k0);
                hi[2] = std::min(hi[2], k1 - 1);
                if (lo[2] > hi[2]) continue;
                // The distance to its plane bounds the distance to the triangle:
                // where that is clearly no nearer than what a voxel has, skip it.
                const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
                const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
                const bool bounded = length > 1e-6;
                if (bounded)
                    for (double& v : normal) v /= length;
                for (int z = lo[2]; z <= hi[2]; ++z)
                    for (int y = lo[1]; y <= hi[1]; ++y)
                        for (int x = lo[0]; x <= hi[0]; ++x) {
                            const std::size_t id = x + sy * y + sz * z;
                            if (!shell[id]) continue;
                            const double p[3] = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
                            if (bounded && closest[id] != kNone) {
                                const double plane = std::fabs((p[0] - a[0]) * normal[0] + (p[1] - a[1]) * normal[1] +
                                                               (p[2] - a[2]) * normal[2]);
                                if (plane > static_cast<double>(distance[id]) * (1.0 + 1e-6) + 1e-9) continue;
                            }
                            const double d2 = pointTriangleDistanceSquared(p, a, b, c);
                            // Ties go to the lower triangle id, whatever the slab order.
                            const float d = static_cast<float>(std::sqrt(d2));
                            if (closest[id] == kNone || d < distance[id] || (d == distance[id] && t < closest[id])) {
                                distance[id] = d;
                                closest[id] = t;
                            }
                        }
            }
        }
    });
    // Inward, a layer at a time: each voxel tries its outer neighbours' triangles.
    std::vector<std::size_t> layer, next;
    for (std::size_t id = 0; id < n; ++id)
        if (inside[id] && shell[id]) layer.push_back(id);
    std::vector<std::pair<float, std::int32_t>> found;
    // The best of the triangles of the 26 neighbours (and its own), ignoring
    // those not yet reached.
    // Of a voxel tried before, only the neighbours that changed since can
    // offer a nearer triangle: the others' it has tried, and its distance has
    // only fallen since (a change is a strictly nearer triangle).
    std::vector<unsigned char>& marked = shell;  // no longer needed as the shell, once the interior is listed
    constexpr unsigned char kQueued = 1, kChanged = 2, kTried = 4;
    auto bestAround = [&](std::size_t id) {
        const std::array<std::size_t, 3> c = grid.coordinates(id);
        const double p[3] = {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])};
        std::int32_t tried[6];
        int triedCount = 0;
        float bestD = distance[id];
        std::int32_t bestT = closest[id];
        const bool again = (marked[id] & kTried) != 0;
        for (const std::size_t m : {id - sx, id + sx, id - sy, id + sy, id - sz, id + sz}) {
            if (again && !(marked[m] & kChanged)) continue;
            const std::int32_t t = closest[m];
            if (t < 0 || t == closest[id] || std::find(tried, tried + triedCount, t) != tried + triedCount) continue;
            tried[triedCount++] = t;
            const float d = static_cast<float>(std::sqrt(tris.distanceSquared(t, p)));
            if (d < bestD || (d == bestD && t < bestT)) bestD = d, bestT = t;
        }
        return std::pair<float, std::int32_t>(bestD, bestT);
    };
    auto evaluate = [&](const std::vector<std::size_t>& ids) {
        found.resize(ids.size());
        parallelSlices(threads, static_cast<long long>(ids.size()), [&](long long b, long long e) {
            for (long long k = b; k < e; ++k) found[k] = bestAround(ids[k]);
        });
    };
    // Each voxel of the next layer starts from the triangle of the neighbour
    // that reached it; the rounds below take the best of its neighbours'.
    while (!layer.empty()) {
        next.clear();
        for (const std::size_t id : layer)
            for (const std::size_t m : {id - sx, id + sx, id - sy, id + sy, id - sz, id + sz})
                if (inside[m] && closest[m] == kNone) {
                    closest[m] = closest[id];
                    next.push_back(m);
                }
        parallelSlices(threads, static_cast<long long>(next.size()), [&](long long b, long long e) {
            for (long long k = b; k < e; ++k) {
                const std::size_t id = next[k];
                const std::array<std::size_t, 3> c = grid.coordinates(id);
                const double p[3] = {static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])};
                distance[id] = static_cast<float>(std::sqrt(tris.distanceSquared(closest[id], p)));
            }
        });
        layer.swap(next);
    }
    // The layers run in steps of whole voxels along the axes, so a wall's
    // nearest face may arrive after a farther one (beside a concave corner):
    // voxels try their neighbours' triangles again until none improves.
    // The voxels the layers reached, all but the shell's, in id order: the
    // rounds read their neighbours, which in that order lie close in memory.
    std::vector<std::size_t> active;
    {
        const int slices = std::max(1, threads);
        std::vector<std::vector<std::size_t>> lists(static_cast<std::size_t>(slices));
        const std::size_t part = (n + slices - 1) / slices;
        parallelSlices(slices, slices, [&](long long s0, long long s1) {
            for (long long s = s0; s < s1; ++s) {
                const std::size_t b = s * part, e = std::min(n, b + part);
                for (std::size_t id = b; id < e; ++id)
                    if (inside[id] && !shell[id]) lists[s].push_back(id);
            }
        });
        std::size_t count = 0;
        for (const std::vector<std::size_t>& l : lists) count += l.size();
        active.reserve(count);
        for (std::vector<std::size_t>& f : lists) {
            active.insert(active.end(), f.begin(), f.end());
            f = std::vector<std::size_t>();
        }
    }
    std::fill(marked.begin(), marked.end(), 0);
    next.clear();
    for (int round = 0; round < 4 * (grid.gridX + grid.gridY + grid.gridZ) && !active.empty(); ++round) {
        evaluate(active);
        for (const std::size_t id : next) marked[id] &= ~kChanged;
        next.clear();
        for (std::size_t k = 0; k < active.size(); ++k) {
            const std::size_t id = active[k];
            marked[id] |= kTried;
            if (!(found[k].first < distance[id])) continue;
            distance[id] = found[k].first;
            closest[id] = found[k].second;
            marked[id] |= kChanged;
            next.push_back(id);
        }
        active.clear();
        for (const std::size_t id : next)
            for (const std::size_t m : {id - sx, id + sx, id - sy, id + sy, id - sz, id + sz})
                if (inside[m] && !(marked[m] & kQueued)) {
                    marked[m] |= kQueued;
                    active.push_back(m);
                }
        for (const std::size_t id : active) marked[id] &= ~kQueued;
    }
}

}  // namespace velidor::host
