/*
 * Measures narrow gaps between the mesh's own faces by casting rays outward from points spread
 * over each triangle, and books each gap's width on a part voxel just behind the point. Triangles
 * with a usable normal are first sorted into cubic bins; a lookup there gives nearby triangles, a
 * cheap plane test thins them, and an exact ray test measures the distance. Worker threads take
 * slices of the triangles and write to maps of their own. The maps are then merged, keeping the
 * narrowest width per voxel, and listed in voxel id order.
 */
#include "inspect/mesh_knife_edges.h"

#include "base/worker_threads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace velidor::host {

namespace {

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The normal follows the corner order, (p1 - p0) x (p2 - p0), so probes leave the part only where
// triangles wind counter-clockwise seen from outside. lo and hi are the box around the three
// corners.
struct Triangle {
    Vec p[3];
    Vec normal;  // unit, outward
    Vec lo, hi;
};

// Faces whose normals are more than 120 degrees apart face each other.
constexpr double kFacingCosine = -0.5;
// Cubes with more cells than this are searched point by point instead.
constexpr long long kMaxTriangleCells = 64;

// Triangles binned in cubes, as (cell, triangle) pairs sorted by cell.
class Bins {
public:
    // Sorting the pairs puts each cell's triangles side by side, so a cell needs just a key and a
    // start. Pairs (5,0), (5,3), (9,1) become keys 5, 9, starts 0, 2, 3 and members 0, 3, 1.
    Bins(const std::vector<Triangle>& triangles, const Vec& lo, double cell) : origin_(lo), cell_(cell) {
        // One spare cell below the mesh keeps indices from going negative when a search box
        // reaches a limit, half a cell, past the lowest face.
        for (int a = 0; a < 3; ++a) origin_[a] -= cell;
        std::vector<std::pair<std::uint64_t, int>> pairs;
        for (std::size_t t = 0; t < triangles.size(); ++t) addTriangle(triangles[t], static_cast<int>(t), pairs);
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (k == 0 || pairs[k].first != pairs[k - 1].first) {
                keys_.push_back(pairs[k].first);
                starts_.push_back(static_cast<std::uint32_t>(k));
            }
            members_.push_back(pairs[k].second);
        }
        // A closing entry, so that starts_[c + 1] is also the end of the last cell.
        starts_.push_back(static_cast<std::uint32_t>(members_.size()));
    }

    // Floor rather than a plain cast: a position just below the origin must give -1, not share
    // cell 0.
    long long index(double x, int axis) const {
        return static_cast<long long>(std::floor((x - origin_[axis]) / cell_));
    }

    // Input/Output: out gets the triangles of the cell (i, j, k).
    void collect(long long i, long long j, long long k, std::vector<int>& out) const {
        // An index outside 0..kSide-1 would spill into another axis's bits in the key and name a
        // wrong cell; addTriangle leaves out the same range.
        if (i < 0 || j < 0 || k < 0 || i >= kSide || j >= kSide || k >= kSide) return;
        const std::uint64_t key = key3(i, j, k);
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
        // lower_bound stops at the next larger key when the cell is empty, hence the equality
        // check.
        if (at == keys_.end() || *at != key) return;
        const std::size_t c = static_cast<std::size_t>(at - keys_.begin());
        out.insert(out.end(), members_.begin() + starts_[c], members_.begin() + starts_[c + 1]);
    }

    // Input/Output: out gets the triangles of every cell meeting the box lo..hi.
    void collectBox(const Vec& lo, const Vec& hi, std::vector<int>& out) const {
        // A triangle binned in several of these cells is appended once for each, so out may hold
        // duplicates.
        for (long long k = index(lo[2], 2); k <= index(hi[2], 2); ++k)
            for (long long j = index(lo[1], 1); j <= index(hi[1], 1); ++j)
                for (long long i = index(lo[0], 0); i <= index(hi[0], 0); ++i) collect(i, j, k, out);
    }

    // Stops multiplying once the product passes kMaxTriangleCells, so a larger result means only
    // "too many" and is not the true count.
    long long boxCells(const Vec& lo, const Vec& hi) const {
        long long cells = 1;
        for (int a = 0; a < 3 && cells <= kMaxTriangleCells; ++a) cells *= index(hi[a], a) - index(lo[a], a) + 1;
        return cells;
    }

private:
    // Three indices of 21 bits take 63 bits, which fit one 64-bit key.
    static constexpr long long kSide = 1LL << 21;  // cells per axis a key holds

    // i fills bits 0 to 20, j 21 to 41 and k 42 to 62: cell (1, 2, 0) gives 1 + 2 * 2097152 =
    // 4194305. Indices must already be in range, as nothing is masked here.
    static std::uint64_t key3(long long i, long long j, long long k) {
        return static_cast<std::uint64_t>(i) | static_cast<std::uint64_t>(j) << 21 |
               static_cast<std::uint64_t>(k) << 42;
    }

    // Only the cells the triangle's plane crosses within its box, column by
    // column along its normal's largest axis, so a large slanted face costs
    // its area rather than its box's volume.
    void addTriangle(const Triangle& t, int id, std::vector<std::pair<std::uint64_t, int>>& pairs) const {
        const Vec& n = t.normal;
        // The largest component of a unit normal is at least about 0.577 in size, so the division
        // by n[d] below stays well conditioned.
        int d = 0;
        for (int a = 1; a < 3; ++a)
            if (std::fabs(n[a]) > std::fabs(n[d])) d = a;
        const int u = (d + 1) % 3, v = (d + 2) % 3;
        for (long long iu = index(t.lo[u], u); iu <= index(t.hi[u], u); ++iu)
            for (long long iv = index(t.lo[v], v); iv <= index(t.hi[v], v); ++iv) {
                // The column is cut to the triangle's box, so that the plane is not followed
                // further sideways than the triangle reaches.
                const double u0 = std::max(t.lo[u], origin_[u] + iu * cell_);
                const double u1 = std::min(t.hi[u], origin_[u] + (iu + 1) * cell_);
                const double v0 = std::max(t.lo[v], origin_[v] + iv * cell_);
                const double v1 = std::min(t.hi[v], origin_[v] + (iv + 1) * cell_);
                double lo = t.hi[d], hi = t.lo[d];
                for (const double x : {u0, u1})
                    for (const double y : {v0, v1}) {
                        // The plane equation solved for the d coordinate. A plane's extremes over
                        // a rectangle lie at its corners, so four values bound the whole column.
                        const double z = t.p[0][d] - (n[u] * (x - t.p[0][u]) + n[v] * (y - t.p[0][v])) / n[d];
                        lo = std::min(lo, z);
                        hi = std::max(hi, z);
                    }
                // A steep plane can leave the triangle's box within one column; the range is held
                // to the box.
                lo = std::max(lo, t.lo[d]);
                hi = std::min(hi, t.hi[d]);
                if (lo > hi) continue;
                for (long long id3 = index(lo, d); id3 <= index(hi, d); ++id3) {
                    // Back from the (d, u, v) order to x, y, z, which the key expects.
                    long long c[3];
                    c[d] = id3;
                    c[u] = iu;
                    c[v] = iv;
                    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= kSide || c[1] >= kSide || c[2] >= kSide) continue;
                    pairs.emplace_back(key3(c[0], c[1], c[2]), id);
                }
            }
    }

    Vec origin_;
    double cell_;
    // Distinct keys of the occupied cells, ascending, as the binary search in collect needs.
    std::vector<std::uint64_t> keys_;
    // Per key, where its run in members_ begins; one entry longer than keys_.
    std::vector<std::uint32_t> starts_;
    std::vector<int> members_;
};

// Inputs: a face a, another b, limit. Output: whether b faces a and has a
// point in front of a within limit.
bool facing(const Triangle& a, const Triangle& b, double limit) {
    // Opposite parallel walls give -1 and pass; walls at a right angle give 0 and are refused.
    if (dot(a.normal, b.normal) > kFacingCosine) return false;
    double lo = 0.0, hi = 0.0;
    for (int k = 0; k < 3; ++k) {
        // Signed height of b's corner over a's plane. With limit 0.5, heights -0.1, 0.2, 0.9 pass,
        // while 0.6, 0.7, 0.9 lie wholly too far. The plane is endless, so b may still be off to
        // the side; rayHit settles that.
        const double h = dot(sub(b.p[k], a.p[0]), a.normal);
        lo = k == 0 ? h : std::min(lo, h);
        hi = k == 0 ? h : std::max(hi, h);
    }
    return hi > 0.0 && lo <= limit;
}

// Inputs: ray from p along unit n, triangle t, reach. Output: the distance
// to t along the ray in (least, reach], or a negative value.
double rayHit(const Vec& p, const Vec& n, const Triangle& t, double least, double reach) {
    // The Möller-Trumbore test: u and v are the hit's weights on p[1] and p[2], and det vanishes
    // when the ray runs parallel to the triangle.
    const Vec e1 = sub(t.p[1], t.p[0]), e2 = sub(t.p[2], t.p[0]);
    const Vec q = cross(n, e2);
    const double det = dot(e1, q);
    if (std::fabs(det) < 1e-300) return -1.0;
    const Vec s = sub(p, t.p[0]);
    const double u = dot(s, q) / det;
    constexpr double slack = 1e-9;  // rays through a shared edge hit either side
    if (u < -slack || u > 1.0 + slack) return -1.0;
    const Vec r = cross(s, e1);
    const double v = dot(n, r) / det;
    if (v < -slack || u + v > 1.0 + slack) return -1.0;
    const double along = dot(e2, r) / det;
    // n has unit length, so along is a distance in the mesh's own unit. The lower bound is
    // exclusive and the upper inclusive.
    return along > least && along <= reach ? along : -1.0;
}

}  // namespace

MeshKnifeEdges findMeshKnifeEdges(const PartMesh& mesh, const VoxelPart& part, double limit, int threads) {
    MeshKnifeEdges result;
    result.limit = limit;
    const GridPlan& g = part.grid;
    const double s = g.voxelSize;
    // The negated comparisons also turn away NaN. The size check matters because voxel ids worked
    // out from the grid index part.voxels directly below.
    if (!(limit > 0.0) || !(s > 0.0) || mesh.triangleCount() == 0 || part.voxels.size() != g.voxelCount())
        return result;

    std::vector<Triangle> triangles;
    triangles.reserve(static_cast<std::size_t>(mesh.triangleCount()));
    Vec lo{0, 0, 0}, hi{0, 0, 0};
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) {
            const std::size_t v = 3 * static_cast<std::size_t>(mesh.triangles[3 * static_cast<std::size_t>(t) + k]);
            tri.p[k] = {mesh.coords[v], mesh.coords[v + 1], mesh.coords[v + 2]};
        }
        const Vec n = cross(sub(tri.p[1], tri.p[0]), sub(tri.p[2], tri.p[0]));
        const double length = std::sqrt(dot(n, n));
        // Skipped triangles shift the numbering: from here on, an index refers to the triangles
        // vector, not to the mesh.
        if (!(length > 0.0) || !std::isfinite(length)) continue;  // no normal to face along
        tri.normal = {n[0] / length, n[1] / length, n[2] / length};
        tri.lo = tri.hi = tri.p[0];
        for (int k = 1; k < 3; ++k)
            for (int a = 0; a < 3; ++a) {
                tri.lo[a] = std::min(tri.lo[a], tri.p[k][a]);
                tri.hi[a] = std::max(tri.hi[a], tri.p[k][a]);
            }
        for (int a = 0; a < 3; ++a) {
            // The first kept triangle seeds the box; starting from the zeros would stretch it to
            // the coordinate origin. This has to come before the push_back.
            lo[a] = triangles.empty() ? tri.lo[a] : std::min(lo[a], tri.lo[a]);
            hi[a] = triangles.empty() ? tri.hi[a] : std::max(hi[a], tri.hi[a]);
        }
        triangles.push_back(tri);
    }
    if (triangles.empty()) return result;
    // A cell of two limits holds every face a point's ray can reach within 8 cells.
    const Bins bins(triangles, lo, 2.0 * limit);

    const double spacing = 0.5 * s;  // points every half voxel: each voxel on the face gets one
    const double least = 1e-6 * s;   // faces touching are no gap
    // Each slice of faces keeps its own narrowest gaps; the slices are merged after.
    const int workers = threads > 0 ? threads : availableCores();
    std::vector<std::unordered_map<unsigned int, float>> slices(static_cast<std::size_t>(workers));
    std::vector<long long> sliceSamples(static_cast<std::size_t>(workers), 0);
    // Rounded up, and at least 1 as triangles is not empty: 10 faces for 4 workers make 3 per
    // slice, so the slice beginning at 6 uses map 2.
    const long long perSlice = (static_cast<long long>(triangles.size()) + workers - 1) / workers;
    parallelSlices(workers, static_cast<long long>(triangles.size()), [&](long long begin, long long end) {
        // parallelSlices cuts the same slices: one map each, never shared.
        const std::size_t slice = std::min(slices.size() - 1, static_cast<std::size_t>(begin / perSlice));
        std::unordered_map<unsigned int, float>& narrowest = slices[slice];
        long long& samples = sliceSamples[slice];
        std::vector<int> near, candidates;
        for (std::size_t a = static_cast<std::size_t>(begin); a < static_cast<std::size_t>(end); ++a) {
            const Triangle& t = triangles[a];
            Vec boxLo = t.lo, boxHi = t.hi;
            for (int k = 0; k < 3; ++k) {
                // Grown by limit on all sides, the box holds any ray of that length starting on
                // the face, so one lookup serves all its points.
                boxLo[k] -= limit;
                boxHi[k] += limit;
            }
            // Most faces have no facing one near: find out once per face.
            const bool perFace = bins.boxCells(boxLo, boxHi) <= kMaxTriangleCells;
            if (perFace) {
                near.clear();
                bins.collectBox(boxLo, boxHi, near);
                candidates.clear();
                for (const int b : near)
                    if (static_cast<std::size_t>(b) != a && facing(t, triangles[b], limit)) candidates.push_back(b);
                // Such a face is left before any point is laid out, so it adds nothing to the
                // sample count either.
                if (candidates.empty()) continue;
                // A neighbour spanning several cells was collected several times; each needs only
                // one ray test per point.
                std::sort(candidates.begin(), candidates.end());
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            }
            // Points over the face: along its longest edge and up towards the opposite corner.
            int e = 0;
            double longest = -1.0;
            for (int k = 0; k < 3; ++k) {
                const Vec d = sub(t.p[(k + 1) % 3], t.p[k]);
                if (dot(d, d) > longest) {
                    longest = dot(d, d);
                    e = k;
                }
            }
            const Vec& A = t.p[e];
            const Vec& B = t.p[(e + 1) % 3];
            const Vec& C = t.p[(e + 2) % 3];
            const double base = std::sqrt(longest);
            const Vec n2 = cross(sub(B, A), sub(C, A));
            // The cross product's length is base times height. A 3-4-5 triangle gives 12 / 5 =
            // 2.4, and with a spacing of 0.5 that makes 10 by 5 points.
            const double height = std::sqrt(dot(n2, n2)) / base;
            // At least one point each way, so a triangle much smaller than a voxel is still
            // probed.
            const long long nu = std::max(1LL, static_cast<long long>(std::ceil(base / spacing)));
            const long long nv = std::max(1LL, static_cast<long long>(std::ceil(height / spacing)));
            for (long long j = 0; j < nv; ++j) {
                // The half offsets keep points strictly inside the face, off its edges and
                // corners.
                const double v = (static_cast<double>(j) + 0.5) / static_cast<double>(nv);
                for (long long i = 0; i < nu; ++i) {
                    const double u = (static_cast<double>(i) + 0.5) / static_cast<double>(nu);
                    Vec p;
                    // Each row runs parallel to AB and shrinks towards C with the same number of
                    // points, so they only get denser there.
                    for (int k = 0; k < 3; ++k) p[k] = (1.0 - v) * (A[k] + u * (B[k] - A[k])) + v * C[k];
                    ++samples;
                    if (!perFace) {
                        // For a large face the lookup covers just this point's ray. Duplicates may
                        // stay: testing a triangle again returns the same width.
                        Vec segLo = p, segHi = p;
                        for (int k = 0; k < 3; ++k) {
                            segLo[k] = std::min(p[k], p[k] + limit * t.normal[k]);
                            segHi[k] = std::max(p[k], p[k] + limit * t.normal[k]);
                        }
                        near.clear();
                        bins.collectBox(segLo, segHi, near);
                        candidates.clear();
                        for (const int b : near)
                            if (static_cast<std::size_t>(b) != a && facing(t, triangles[b], limit))
                                candidates.push_back(b);
                    }
                    double width = -1.0;
                    for (const int b : candidates) {
                        // Each hit becomes the new reach, so later ones can only narrow it: after
                        // a hit at 0.4, a face at 0.45 is missed and one at 0.3 taken.
                        const double hit = rayHit(p, t.normal, triangles[b], least, width > 0.0 ? width : limit);
                        if (hit > 0.0) width = hit;
                    }
                    if (width <= 0.0) continue;
                    // The first part voxel within one voxel edge behind the face.
                    for (int k = 1; k <= 4; ++k) {
                        long long c[3];
                        bool inside = true;
                        for (int x = 0; x < 3; ++x) {
                            // Steps back against the normal by 0.25, 0.5, 0.75 and 1 voxel edge.
                            // The voxel right at the face can count as outside when its centre
                            // lies beyond the surface, so the search goes deeper; if none of the
                            // four is part, this width is not recorded.
                            const double q = p[x] - 0.25 * k * s * t.normal[x];
                            c[x] = static_cast<long long>(std::floor((q - g.origin[x]) / s));
                            inside = inside && c[x] >= 0 && c[x] < g.size(x);
                        }
                        if (!inside) break;
                        const std::size_t id = g.id(static_cast<std::size_t>(c[0]), static_cast<std::size_t>(c[1]),
                                                    static_cast<std::size_t>(c[2]));
                        if (part.voxels[id] == kOutsideByte) continue;
                        const auto [at, added] =
                            narrowest.emplace(static_cast<unsigned int>(id), static_cast<float>(width));
                        // emplace leaves an existing entry untouched, so a narrower width has to
                        // be written by hand.
                        if (!added && width < at->second) at->second = static_cast<float>(width);
                        break;
                    }
                }
            }
        }
    });
    // Faces from different slices can book the same voxel. Taking the minimum makes the widths
    // independent of how the faces were divided among workers.
    std::unordered_map<unsigned int, float>& narrowest = slices[0];
    for (std::size_t k = 1; k < slices.size(); ++k)
        for (const auto& [id, width] : slices[k]) {
            const auto [at, added] = narrowest.emplace(id, width);
            if (!added && width < at->second) at->second = width;
        }
    for (const long long n : sliceSamples) result.samples += n;
    // The map's iteration order is unspecified; sorting by id makes the output repeatable. Ids are
    // unique here, so widths never decide the order.
    std::vector<std::pair<unsigned int, float>> found(narrowest.begin(), narrowest.end());
    std::sort(found.begin(), found.end());
    for (const auto& [id, width] : found) {
        result.ids.push_back(id);
        result.widths.push_back(width);
    }
    return result;
}

}  // namespace velidor::host
