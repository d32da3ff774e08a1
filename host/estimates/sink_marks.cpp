#include "estimates/sink_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "estimates/cooling_wall.h"
#include "grid/voxel_regions.h"

namespace velidor::host {

namespace {

// Regions of fewer voxels are noise of the voxel grid.
constexpr int kMinSinkVoxels = 8;

// The best voxels of a region whose balls are climbed to the mesh.
constexpr std::size_t kClimbedVoxels = 8;

// Walls are counted on a circle this many deepest-ball diameters about the junction.
constexpr double kArmRadiusBalls = 1.5;

// Points of a region where walls are counted, at most.
constexpr std::size_t kArmSamples = 48;

// The deepest ball where three walls of thickness w meet at a box's corner, over w: 2 sqrt 3 / (1 + sqrt 3).
// Where walls of one thickness meet at right angles no ball is larger (two walls: 2 sqrt 2 / (1 + sqrt 2)).
constexpr double kBoxCornerRatio = 1.2679491924311228;

// Share of a circle's samples that must agree with the next one along an edge for the part to run
// along it there.
constexpr double kSameSection = 0.9;

// The ball that holds a thick section: of the section's own diameter (a corner's ball reaches the
// thinner walls beside it).
constexpr double kSectionBallShare = 0.5;

using Point = std::array<double, 3>;

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Point along(const Point& p, const Point& d, double t) { return {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]}; }

// The squared distance from p to triangle abc.
double triangleDistance2(const Point& p, const Point& a, const Point& b, const Point& c) {
    const Point ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    auto dist2 = [&](const Point& q) { const Point d = sub(p, q); return dot(d, d); };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return dist2(a);
    const Point bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return dist2(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return dist2(along(a, ab, d1 / (d1 - d3)));
    const Point cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return dist2(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return dist2(along(a, ac, d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return dist2(along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double denom = 1.0 / (va + vb + vc);
    const Point q = along(along(a, ab, vb * denom), ac, vc * denom);
    return dist2(q);
}

// The 1-D squared distance transform of f along one line (Felzenszwalb and Huttenlocher), over its
// finite entries; a line without any stays infinite.
void distanceLine(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z) {
    const int n = static_cast<int>(f.size());
    const double inf = std::numeric_limits<double>::infinity();
    d.assign(f.size(), inf);
    v.assign(f.size(), 0);
    z.assign(f.size() + 1, 0.0);
    int k = -1;
    for (int q = 0; q < n; ++q) {
        const double fq = f[static_cast<std::size_t>(q)];
        if (!std::isfinite(fq)) continue;
        if (k < 0) {
            k = 0;
            v[0] = q;
            z[0] = -inf;
            z[1] = inf;
            continue;
        }
        double s;
        while (true) {  // z[0] is -inf: k stays at 0 or above
            const int p = v[static_cast<std::size_t>(k)];
            s = ((fq + static_cast<double>(q) * q) - (f[static_cast<std::size_t>(p)] + static_cast<double>(p) * p)) /
                (2.0 * (q - p));
            if (s > z[static_cast<std::size_t>(k)]) break;
            --k;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = inf;
    }
    if (k < 0) return;
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<std::size_t>(k) + 1] < q) ++k;
        const int p = v[static_cast<std::size_t>(k)];
        d[static_cast<std::size_t>(q)] = (q - p) * static_cast<double>(q - p) + f[static_cast<std::size_t>(p)];
    }
}

bool insidePart(const VoxelPart& part, const Point& p) {
    const GridPlan& g = part.grid;
    long c[3];
    for (int k = 0; k < 3; ++k) {
        const double u = std::floor((p[static_cast<std::size_t>(k)] - g.origin[k]) / g.voxelSize);
        if (!(u >= 0.0) || u >= g.size(k)) return false;
        c[k] = static_cast<long>(u);
    }
    return part.voxels[g.id(static_cast<std::size_t>(c[0]), static_cast<std::size_t>(c[1]), static_cast<std::size_t>(c[2]))] !=
           kOutsideByte;
}

}  // namespace

double ribRootRatio(double ribFraction) { return 1.0 + ribFraction * ribFraction / 4.0; }

namespace {

// The squared distance transform to the outside voxels' centres over the box
// [lo, hi] (inclusive voxel coordinates) of the grid, as if the grid ended there;
// indexed x fastest within the box.
template <typename Value>
std::vector<Value> boxDistances2(const VoxelPart& part, const std::array<long, 3>& lo, const std::array<long, 3>& hi) {
    const GridPlan& g = part.grid;
    const Value inf = std::numeric_limits<Value>::infinity();
    const std::size_t size[3] = {static_cast<std::size_t>(hi[0] - lo[0] + 1), static_cast<std::size_t>(hi[1] - lo[1] + 1),
                                 static_cast<std::size_t>(hi[2] - lo[2] + 1)};
    std::vector<Value> work(size[0] * size[1] * size[2]);
    for (std::size_t z = 0; z < size[2]; ++z)
        for (std::size_t y = 0; y < size[1]; ++y) {
            const std::size_t from = g.id(static_cast<std::size_t>(lo[0]), y + static_cast<std::size_t>(lo[1]),
                                          z + static_cast<std::size_t>(lo[2]));
            Value* row = work.data() + size[0] * (y + size[1] * z);
            for (std::size_t x = 0; x < size[0]; ++x) row[x] = part.voxels[from + x] == kOutsideByte ? Value(0) : inf;
        }
    std::vector<double> f, d, z;
    std::vector<int> v;
    // Along x the distance to the nearest outside voxel of the row, squared:
    // the transform's own value there, from two sweeps.
    for (std::size_t row = 0; row < size[1] * size[2]; ++row) {
        Value* line = work.data() + row * size[0];
        long last = -1;
        for (std::size_t q = 0; q < size[0]; ++q) {
            if (line[q] == 0.0) last = static_cast<long>(q);
            else if (last >= 0)
                line[q] = static_cast<Value>(static_cast<double>(static_cast<long>(q) - last) * static_cast<double>(static_cast<long>(q) - last));
        }
        last = -1;
        for (std::size_t q = size[0]; q-- > 0;) {
            if (line[q] == 0.0) {
                last = static_cast<long>(q);
            } else if (last >= 0) {
                const double right = static_cast<double>(last - static_cast<long>(q)) * static_cast<double>(last - static_cast<long>(q));
                line[q] = std::min(line[q], static_cast<Value>(right));
            }
        }
    }
    // Along y and z the lines of kBlock neighbours in x at once, so that each
    // step along a line reads and writes a run of the row, not one value of it.
    constexpr std::size_t kBlock = 16;
    std::vector<Value> block;
    const std::size_t stride[3] = {1, size[0], size[0] * size[1]};
    for (int axis = 1; axis < 3; ++axis) {
        const int other = 3 - axis;  // the axis neither along the line nor x
        const std::size_t length = size[axis];
        f.resize(length);
        block.resize(length * kBlock);
        for (std::size_t o = 0; o < size[other]; ++o)
            for (std::size_t x0 = 0; x0 < size[0]; x0 += kBlock) {
                const std::size_t width = std::min(kBlock, size[0] - x0);
                const std::size_t base = x0 + o * stride[other];
                for (std::size_t q = 0; q < length; ++q)
                    std::copy_n(work.data() + base + q * stride[axis], width, block.data() + q * kBlock);
                for (std::size_t t = 0; t < width; ++t) {
                    bool outside = true;  // a line all outside stays so
                    for (std::size_t q = 0; q < length; ++q) {
                        f[q] = block[q * kBlock + t];
                        outside = outside && f[q] == 0.0;
                    }
                    if (outside) continue;
                    distanceLine(f, d, v, z);
                    for (std::size_t q = 0; q < length; ++q) block[q * kBlock + t] = static_cast<Value>(d[q]);
                }
                for (std::size_t q = 0; q < length; ++q)
                    std::copy_n(block.data() + q * kBlock, width, work.data() + base + q * stride[axis]);
            }
    }
    return work;
}

// The box's squared distances to use(work): whole numbers up to the box's squared diagonal, so in floats
// (half the memory, the same values) when a float holds every one of them, up to 2^24, else in doubles.
template <typename Use>
void withBoxDistances2(const VoxelPart& part, const std::array<long, 3>& lo, const std::array<long, 3>& hi, Use use) {
    double diagonal2 = 0.0;
    for (std::size_t k = 0; k < 3; ++k) diagonal2 += static_cast<double>(hi[k] - lo[k]) * static_cast<double>(hi[k] - lo[k]);
    if (diagonal2 <= 16777216.0)
        use(boxDistances2<float>(part, lo, hi));
    else
        use(boxDistances2<double>(part, lo, hi));
}

float asFloatDistance(double d2) { return std::isfinite(d2) ? static_cast<float>(d2) : std::numeric_limits<float>::max(); }

}  // namespace

std::vector<float> outsideDistances2(const VoxelPart& part) {
    const GridPlan& g = part.grid;
    std::vector<float> out(g.voxelCount(), 0.0f);
    if (out.empty()) return out;
    withBoxDistances2(part, {0, 0, 0}, {g.gridX - 1, g.gridY - 1, g.gridZ - 1}, [&](const auto& work) {
        for (std::size_t id = 0; id < out.size(); ++id) out[id] = asFloatDistance(work[id]);
    });
    return out;
}

std::vector<float> outsideDistances2Of(const VoxelPart& part, const std::vector<std::size_t>& region, double reachVoxels) {
    const GridPlan& g = part.grid;
    std::vector<float> out(region.size(), 0.0f);
    if (region.empty()) return out;
    std::array<long, 3> low{}, high{};
    // The coordinates found again where needed: a copy of them would cost 24 bytes a region voxel.
    auto at = [&](std::size_t i) {
        const std::array<std::size_t, 3> c = g.coordinates(region[i]);
        return std::array<long, 3>{static_cast<long>(c[0]), static_cast<long>(c[1]), static_cast<long>(c[2])};
    };
    for (std::size_t i = 0; i < region.size(); ++i) {
        const std::array<long, 3> c = at(i);
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = i == 0 ? c[k] : std::min(low[k], c[k]);
            high[k] = i == 0 ? c[k] : std::max(high[k], c[k]);
        }
    }
    const long dims[3] = {g.gridX, g.gridY, g.gridZ};
    for (long margin = std::max(2L, static_cast<long>(std::ceil(reachVoxels)) + 2);; margin *= 2) {
        std::array<long, 3> lo{}, hi{};
        bool whole = true;
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::max(0L, low[k] - margin);
            hi[k] = std::min(dims[k] - 1, high[k] + margin);
            whole = whole && lo[k] == 0 && hi[k] == dims[k] - 1;
        }
        const std::size_t sx = static_cast<std::size_t>(hi[0] - lo[0] + 1), sy = static_cast<std::size_t>(hi[1] - lo[1] + 1);
        bool exact = true;
        withBoxDistances2(part, lo, hi, [&](const auto& work) {
            for (std::size_t i = 0; i < region.size() && exact; ++i) {
                const std::array<long, 3> p = at(i);
                const double d2 = work[static_cast<std::size_t>(p[0] - lo[0]) +
                                       sx * (static_cast<std::size_t>(p[1] - lo[1]) + sy * static_cast<std::size_t>(p[2] - lo[2]))];
                // A voxel beyond a face of the box that is not the grid's lies at least this far.
                double gap = std::numeric_limits<double>::infinity();
                for (std::size_t k = 0; k < 3; ++k) {
                    if (lo[k] > 0) gap = std::min(gap, static_cast<double>(p[k] - lo[k] + 1));
                    if (hi[k] < dims[k] - 1) gap = std::min(gap, static_cast<double>(hi[k] - p[k] + 1));
                }
                exact = whole || d2 <= gap * gap;
                out[i] = asFloatDistance(d2);
            }
        });
        if (exact) return out;
    }
}

namespace {

// deepestBall with distance2(i) the squared distance of region[i].
template <typename Distance2>
InscribedBall deepestBallBy(const VoxelPart& part, const PartMesh& mesh, const std::vector<std::size_t>& region,
                            Distance2 distance2) {
    InscribedBall ball;
    const GridPlan& g = part.grid;
    const double h = g.voxelSize;
    if (region.empty()) return ball;
    // Places in region, sorted as the voxels themselves would be: the same best ones in the same order.
    std::vector<std::size_t> place(region.size());
    for (std::size_t i = 0; i < place.size(); ++i) place[i] = i;
    const std::size_t keep = std::min(kClimbedVoxels, place.size());
    std::partial_sort(place.begin(), place.begin() + static_cast<long>(keep), place.end(),
                      [&](std::size_t a, std::size_t b) { return distance2(a) > distance2(b); });
    std::vector<std::size_t> best(keep);
    std::vector<float> bestDistance2(keep);
    for (std::size_t j = 0; j < keep; ++j) {
        best[j] = region[place[j]];
        bestDistance2[j] = distance2(place[j]);
    }
    // On the grid: the surface lies half a voxel short of the nearest outside voxel's centre.
    const double gridRadius = (std::sqrt(static_cast<double>(bestDistance2.front())) - 0.5) * h;
    ball.diameterMm = 2.0 * gridRadius;
    ball.centre = g.centre(best.front());
    if (mesh.triangleCount() == 0) return ball;

    // The triangles near the best voxels, gathered once; then each best voxel's centre climbed up the
    // distance to them.
    double bestRadius = 0.0;
    Point bestCentre = ball.centre;
    Point lo = g.centre(best.front()), hi = lo;
    for (const std::size_t id : best) {
        const Point c = g.centre(id);
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    const double reach = gridRadius + 4.0 * h;
    std::vector<std::array<Point, 3>> near;
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        std::array<Point, 3> tri;
        double gap2 = 0.0;
        for (std::size_t k = 0; k < 3; ++k) {
            double tlo = std::numeric_limits<double>::infinity(), thi = -tlo;
            for (std::size_t c = 0; c < 3; ++c) {
                const double v = mesh.coords[static_cast<std::size_t>(3 * mesh.triangles[static_cast<std::size_t>(3 * t) + c]) + k];
                tri[c][k] = v;
                tlo = std::min(tlo, v);
                thi = std::max(thi, v);
            }
            const double gap = thi < lo[k] ? lo[k] - thi : tlo > hi[k] ? tlo - hi[k] : 0.0;
            gap2 += gap * gap;
        }
        if (gap2 <= reach * reach) near.push_back(tri);
    }
    if (near.empty()) return ball;
    std::vector<std::array<Point, 3>> own;
    for (std::size_t j = 0; j < best.size(); ++j) {
        const std::size_t id = best[j];
        Point p = g.centre(id);
        // Of those, the ones within this voxel's own reach.
        const double ownReach = (std::sqrt(static_cast<double>(bestDistance2[j])) + 4.0) * h;
        own.clear();
        for (const auto& tri : near) {
            double gap2 = 0.0;
            for (std::size_t k = 0; k < 3; ++k) {
                const double tlo = std::min({tri[0][k], tri[1][k], tri[2][k]}), thi = std::max({tri[0][k], tri[1][k], tri[2][k]});
                const double gap = p[k] < tlo ? tlo - p[k] : p[k] > thi ? p[k] - thi : 0.0;
                gap2 += gap * gap;
            }
            if (gap2 <= ownReach * ownReach) own.push_back(tri);
        }
        if (own.empty()) continue;
        auto distance = [&](const Point& q) {
            double least = std::numeric_limits<double>::infinity();
            for (const auto& tri : own) least = std::min(least, triangleDistance2(q, tri[0], tri[1], tri[2]));
            return std::sqrt(least);
        };
        double r = distance(p);
        for (double step = 0.5 * h; step > h / 32.0;) {
            Point next = p;
            double nextR = r;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx | dy | dz) == 0) continue;
                        const Point q = {p[0] + step * dx, p[1] + step * dy, p[2] + step * dz};
                        const double rq = distance(q);
                        if (rq > nextR && insidePart(part, q)) {
                            nextR = rq;
                            next = q;
                        }
                    }
            // Within the triangles gathered: a climb past a voxel's reach would miss farther ones.
            if (nextR > r && std::sqrt(dot(sub(next, g.centre(id)), sub(next, g.centre(id)))) < 2.0 * h) {
                p = next;
                r = nextR;
            } else {
                step *= 0.5;
            }
        }
        if (r > bestRadius) {
            bestRadius = r;
            bestCentre = p;
        }
    }
    // Faces inside the part (overlapping shells) cut the mesh's distance short: keep the grid's then.
    if (bestRadius >= gridRadius - 1.5 * h) {
        ball.diameterMm = 2.0 * bestRadius;
        ball.centre = bestCentre;
    }
    return ball;
}

}  // namespace

InscribedBall deepestBall(const VoxelPart& part, const PartMesh& mesh, const std::vector<std::size_t>& region,
                          const std::vector<float>& outsideDistance2) {
    return deepestBallBy(part, mesh, region, [&](std::size_t i) { return outsideDistance2[region[i]]; });
}

namespace {

constexpr int kCircleSamples = 96;

// Which of kCircleSamples points on a circle about point across axis lie in the part.
void circle(const VoxelPart& part, const Point& point, const Point& axis, double radiusMm, bool inside[kCircleSamples]) {
    const Point other = std::fabs(axis[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
    Point u = cross(axis, other);
    const double lu = std::sqrt(dot(u, u));
    for (double& c : u) c /= lu;
    Point v = cross(axis, u);
    const double lv = std::sqrt(dot(v, v));
    for (double& c : v) c /= lv;
    for (int k = 0; k < kCircleSamples; ++k) {
        const double a = 2.0 * 3.14159265358979323846 * k / kCircleSamples;
        inside[k] = insidePart(part, along(along(point, u, radiusMm * std::cos(a)), v, radiusMm * std::sin(a)));
    }
}

// Runs of part of at least two samples round the circle.
int arcs(const bool inside[kCircleSamples]) {
    int first = -1;
    for (int k = 0; k < kCircleSamples && first < 0; ++k)
        if (!inside[k]) first = k;
    if (first < 0) return 1;
    int count = 0, run = 0;
    for (int k = 1; k <= kCircleSamples; ++k) {
        if (inside[(first + k) % kCircleSamples]) {
            ++run;
        } else {
            count += run >= 2;
            run = 0;
        }
    }
    return count;
}

}  // namespace

int wallsMeeting(const VoxelPart& part, const std::array<double, 3>& point, double radiusMm) {
    static const double s = 1.0 / std::sqrt(2.0), t = 1.0 / std::sqrt(3.0);
    static const Point directions[13] = {{1, 0, 0}, {0, 1, 0},  {0, 0, 1},  {s, s, 0},  {s, -s, 0}, {s, 0, s}, {s, 0, -s},
                                         {0, s, s}, {0, s, -s}, {t, t, t}, {t, t, -t}, {t, -t, t}, {-t, t, t}};
    int most = 0;
    bool here[kCircleSamples], there[kCircleSamples];
    for (const Point& d : directions) {
        circle(part, point, d, radiusMm, here);
        // Walls meet along d where the part's section is the same a ball's diameter on, on one side at least.
        bool extruded = false;
        for (const double side : {-1.0, 1.0}) {
            circle(part, along(point, d, side * radiusMm / kArmRadiusBalls), d, radiusMm, there);
            int same = 0;
            for (int k = 0; k < kCircleSamples; ++k) same += here[k] == there[k];
            extruded = extruded || same >= kSameSection * kCircleSamples;
        }
        if (extruded) most = std::max(most, arcs(here));
    }
    return most;
}

std::vector<SinkRisk> findSinkRisks(const VoxelPart& part, const PartMesh& mesh, const std::vector<float>& thickness,
                                    double nominalMm, double ribFraction, int& cornersSkipped) {
    cornersSkipped = 0;
    std::vector<SinkRisk> risks;
    const GridPlan& g = part.grid;
    const double wall = nominalMm;
    if (!(wall > 0.0) || thickness.size() != g.voxelCount()) return risks;
    const double limit = wall * ribRootRatio(ribFraction);
    const double margin = kLimitMarginVoxels * g.voxelSize;
    // Two bits a voxel: held beside the pressure's and the weld lines' arrays.
    VoxelMarks mark(g.voxelCount());
    bool any = false;
    for (std::size_t id = 0; id < mark.size(); ++id)
        if (part.voxels[id] != kOutsideByte && thickness[id] > limit) {
            mark.set(id, 1);
            any = true;
        }
    if (!any) return risks;
    forEachRegion(g, mark, [&](const std::vector<std::size_t>& region) {
        if (static_cast<int>(region.size()) < kMinSinkVoxels) return;
        // The distance transform over the region's own box, not the whole grid.
        float thickest = 0.0f;
        for (const std::size_t id : region) thickest = std::max(thickest, thickness[id]);
        const std::vector<float> outside = outsideDistances2Of(part, region, 0.5 * thickest / g.voxelSize);
        const InscribedBall ball = deepestBallBy(part, mesh, region, [&](std::size_t i) { return outside[i]; });
        if (!(ball.diameterMm > limit + margin)) return;
        // Walls meeting at the deepest ball and at points spread over the region, as many on a circle
        // twice as far out (a bump on a wall is no wall of its own).
        auto walls = [&](const std::array<double, 3>& p) {
            return std::min(wallsMeeting(part, p, kArmRadiusBalls * ball.diameterMm),
                            wallsMeeting(part, p, 2.0 * kArmRadiusBalls * ball.diameterMm));
        };
        int meeting = walls(ball.centre);
        const std::size_t every = std::max<std::size_t>(1, region.size() / kArmSamples);
        for (std::size_t k = 0; k < region.size() && meeting < 3; k += every) meeting = std::max(meeting, walls(g.centre(region[k])));
        // A section's own ball, about voxels a quarter of its diameter apart.
        const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(0.25 * ball.diameterMm / g.voxelSize));
        bool held = false;
        for (std::size_t k = 0; k < region.size() && !held; ++k) {
            const std::array<std::size_t, 3> c = g.coordinates(region[k]);
            if (c[0] % step != 0 || c[1] % step != 0 || c[2] % step != 0) continue;
            held = heldThickness(part, thickness, region[k], kSectionBallShare, limit + margin) > limit + margin;
        }
        SinkRisk risk;
        if (meeting >= 3)
            risk.kind = ball.diameterMm >= kThickSectionRatio * wall ? "thick section" : "rib root";
        else if (held || ball.diameterMm > kBoxCornerRatio * wall)
            risk.kind = "thick section";
        else {
            ++cornersSkipped;
            return;
        }
        risk.voxels = static_cast<int>(region.size());
        risk.wallMm = wall;
        risk.deepestBallMm = ball.diameterMm;
        risk.ballAt = ball.centre;
        risk.wallsMeeting = meeting;
        std::size_t best = region.front();
        for (const std::size_t id : region) {
            if (thickness[id] > thickness[best]) best = id;
            const std::array<double, 3> p = g.centre(id);
            grow(risk.extent, p.data(), 0.5 * g.voxelSize);
        }
        risk.maxThicknessMm = thickness[best];
        risk.position = g.centre(best);
        risks.push_back(risk);
    });
    std::stable_sort(risks.begin(), risks.end(), [](const SinkRisk& a, const SinkRisk& b) { return a.voxels > b.voxels; });
    if (risks.size() > kListedEstimates) risks.resize(kListedEstimates);
    return risks;
}

}  // namespace velidor::host
