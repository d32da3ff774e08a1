/*
 * Ranks directions in which a mould could open for the part. Candidates come from the axes, the
 * part's principal axes, its large planar faces and points spread over a half sphere, with near
 * duplicates dropped as they are added. Each is judged by turning a copy of the mesh so that the
 * pull is z, voxelizing it, and scoring undercuts, missing draft and the step in the parting line,
 * where lower is better. A screening pass on a coarse grid picks a few, which are measured again
 * on the part's own grid and sorted by that second score. Worker threads share the candidate list,
 * each writing only to the entry it took, under a lock.
 */
#include "inspect/pull_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "VelidorInteractiveSolver.h"
#include "base/input_error.h"
#include "base/text_format.h"
#include "grid/voxelize.h"
#include "inspect/inspectors_handle.h"
#include "inspect/parting_line.h"
#include "read/mesh_topology.h"
#include "read/part_frame.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

constexpr double kPi = 3.14159265358979323846;
// At most this many of the largest face groups are offered as candidates.
constexpr int kFaceGroups = 6;
// Face groups smaller than this share of the surface are no planar face worth a pull.
constexpr double kLeastFaceGroupShare = 0.01;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> unit(const std::array<double, 3>& v) {
    const double length = std::sqrt(dot(v, v));
    // A zero or non-finite vector comes back as all zeros, which addCandidate takes as no
    // direction.
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Dividing by the sum of the weights makes this a weighted mean, so it stays on the percent scale
// of its three terms.
double score(const PullScreen& s) {
    return (kUndercutWeight * s.undercutPercent + kLowDraftWeight * s.lowDraftPercent +
            kSteppedWeight * s.steppedPercent) /
           (kUndercutWeight + kLowDraftWeight + kSteppedWeight);
}

// The height along z of the longest parting-line loop, as a share of the part's.
double steppedPercent(const PartMesh& mesh, const double lo[3], const double hi[3]) {
    const PartingLine line = findPartingLine(mesh, {0.0, 0.0, 1.0});
    // Without a loop, or for a part with no height, there is no step to measure and the division
    // below would have no meaning.
    if (line.loops.empty() || !(hi[2] > lo[2])) return 0.0;
    // The limits start swapped, so the first vertex sets both. For a part from z 0 to 20 whose
    // longest loop spans 5 to 9, the result is 20.
    double low = hi[2], high = lo[2];
    for (const int v : line.loops.front().vertices) {
        const double z = mesh.coords[3 * static_cast<std::size_t>(v) + 2];
        low = std::min(low, z);
        high = std::max(high, z);
    }
    return 100.0 * std::max(0.0, high - low) / (hi[2] - lo[2]);
}

// Eigenvectors of a symmetric 3 x 3 matrix by cyclic Jacobi rotations; columns of v.
std::array<std::array<double, 3>, 3> eigenvectors(std::array<std::array<double, 3>, 3> a) {
    // The matrix is reduced in place in the by-value copy, while v starts as the identity and
    // gathers every rotation. The columns are not sorted by eigenvalue.
    std::array<std::array<double, 3>, 3> v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        // Stops once the off-diagonal part has all but vanished; the sweep cap bounds the work
        // when rounding, or the scale of large entries, keeps it above this absolute limit.
        if (!(off > 1e-30)) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // Takes the smaller of the two rotations that zero a[p][q], at most 45 degrees,
                // which keeps the sweeps stable. With equal diagonals of 2 and a[p][q] of 1, theta
                // is 0 and t is 1, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The row pass works on the columns just rotated; both are needed for the matrix
                // to stay symmetric and keep its eigenvalues.
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    return v;
}

struct Face {
    std::array<double, 3> normal;  // unit
    std::array<double, 3> centroid;
    double area;
};

// Triangles with an index outside the mesh or without area are left out, so positions in the
// result are not triangle numbers.
std::vector<Face> faces(const PartMesh& mesh) {
    std::vector<Face> out;
    out.reserve(static_cast<std::size_t>(mesh.triangleCount()));
    const int vertices = mesh.vertexCount();
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        const int* v = &mesh.triangles[3 * static_cast<std::size_t>(t)];
        if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[0] >= vertices || v[1] >= vertices || v[2] >= vertices) continue;
        const double* a = &mesh.coords[3 * static_cast<std::size_t>(v[0])];
        const double* b = &mesh.coords[3 * static_cast<std::size_t>(v[1])];
        const double* c = &mesh.coords[3 * static_cast<std::size_t>(v[2])];
        const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const std::array<double, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // The cross product's length is twice the triangle's area, and it also scales the normal
        // to unit length.
        const double twice = std::sqrt(dot(n, n));
        if (!(twice > 0.0)) continue;
        out.push_back({{n[0] / twice, n[1] / twice, n[2] / twice},
                       {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0},
                       0.5 * twice});
    }
    return out;
}

// The first direction to arrive wins: a later one within kSamePullDegrees of it is dropped along
// with its source, so the order of calls decides which source is reported.
void addCandidate(std::vector<PullCandidate>& list, const std::array<double, 3>& direction, const char* source) {
    const std::array<double, 3> d = unit(direction);
    if (d == std::array<double, 3>{0.0, 0.0, 0.0}) return;
    const double same = std::cos(kSamePullDegrees * kPi / 180.0);
    // The absolute value makes a direction and its opposite count as the same pull.
    for (const PullCandidate& c : list)
        if (std::fabs(dot(c.direction, d)) >= same) return;
    PullCandidate c;
    c.direction = canonicalPull(d);
    c.source = source;
    list.push_back(std::move(c));
}

int workerThreads(const Options& options) {
    if (options.threads > 0) return options.threads;
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1,
    // and 16 into 8.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// The part turned so that direction is z, voxelized and inspected along z.
PullScreen measure(const PartRead& read, const std::array<double, 3>& direction, double voxelSize, double budget,
                   const Options& options) {
    // Each call turns its own copy, because several threads read the same part at once.
    PartMesh mesh = read.mesh;
    turnMesh(mesh, frameForPull(direction));
    double lo[3], hi[3];
    // The bounds have to be taken after the turn, as both the grid and the parting line's height
    // share are measured in the turned frame.
    meshBounds(mesh, lo, hi);
    const GridPlan plan =
        planGrid(read.source, lo, hi, voxelSize, budget, options.memoryMb * 1024.0 * 1024.0, mesh.triangleCount());
    // Progress is counted per candidate in measureAll, so the voxelizing inside one reports
    // nothing.
    Progress quiet = Progress::silent();
    VoxelPart part = voxelize(mesh, plan, read.topology.closed(), quiet);
    PullScreen screen;
    screen.voxelMm = plan.voxelSize;
    int gridSize[3] = {plan.gridX, plan.gridY, plan.gridZ};
    double origin[3] = {plan.origin[0], plan.origin[1], plan.origin[2]};
    InspectorsHandle inspectors(
        api::InitMouldingInspectors(gridSize, part.voxels, origin, plan.voxelSize, mesh.triangleCount(),
                                    mesh.vertexCount(), mesh.triangles.data(), mesh.coords.data()));
    if (inspectors == nullptr) throw InputError(read.source + ": the library refused the part's grid or mesh");
    api::InspectDraftAngle(inspectors.get(), options.draftDegrees);
    // The pull is now z, so only axis 2 is read here and from the undercut percentages below.
    screen.lowDraftPercent = api::GetLowDraftAnglePrecentage(inspectors.get(), 2);
    api::InspectUndercuts(inspectors.get());
    double percentages[3] = {0, 0, 0};
    api::GetUndercutPrecentage(inspectors.get(), percentages);
    screen.undercutPercent = percentages[2];
    screen.steppedPercent = steppedPercent(mesh, lo, hi);
    screen.score = score(screen);
    return screen;
}

// Built from the final figures, so it needs the second pass done. No undercuts, 1.5 % short of
// draft and a 0.4 % step on an axis pull read "no undercuts, 1.50 % of the surface short of draft,
// a flat parting line (axis)".
std::string reasonFor(const PullCandidate& c) {
    std::string reason = c.final.undercutPercent > 0.0
                             ? format("undercuts in %.2f %% of the rows", c.final.undercutPercent)
                             : std::string("no undercuts");
    reason += format(", %.2f %% of the surface short of draft", c.final.lowDraftPercent);
    reason += c.final.steppedPercent < 1.0 ? std::string(", a flat parting line")
                                           : format(", the parting line stepped over %.0f %% of the height",
                                                    c.final.steppedPercent);
    return reason + " (" + c.source + ")";
}

// Runs measure on every candidate of `which` on `threads` threads; false when cancelled.
bool measureAll(const PartRead& read, std::vector<PullCandidate>& list, const std::vector<std::size_t>& which,
                double voxelSize, double budget, const Options& options, const PullSearchSettings& settings,
                bool final, Progress& progress) {
    std::atomic<std::size_t> nextIndex{0};
    std::atomic<bool> stop{false};
    std::mutex guard;
    std::exception_ptr failure;
    std::size_t done = 0;
    auto work = [&] {
        while (!stop) {
            // The atomic increment hands each position to one worker, so no candidate is measured
            // twice.
            const std::size_t k = nextIndex++;
            if (k >= which.size()) return;
            // Asked between candidates only, so a measurement under way is finished first. Several
            // workers may call it at the same time.
            if (settings.cancelled && settings.cancelled()) {
                stop = true;
                return;
            }
            try {
                const PullScreen s = measure(read, list[which[k]].direction, voxelSize, budget, options);
                // The lock covers the stored result, the count and the progress report together;
                // the costly measuring stays outside it.
                std::lock_guard<std::mutex> lock(guard);
                (final ? list[which[k]].final : list[which[k]].screening) = s;
                ++done;
                progress.percent(static_cast<int>(100 * done / which.size()));
            } catch (...) {
                std::lock_guard<std::mutex> lock(guard);
                // An exception leaving a thread's function would end the program, so the first is
                // kept, the other workers stop after their current candidate, and it is rethrown
                // once all have been joined.
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    // The calling thread works too, so the pool holds one fewer: 3 candidates with 8 threads
    // allowed start 2 extra. An empty list still gives 1, which returns at once.
    const int threads = std::max(1, std::min(workerThreads(options), static_cast<int>(which.size())));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return !(stop && done < which.size());
}

}  // namespace

// The last non-zero component, looking from z back to x, is made positive: (0.6, 0, -0.8) becomes
// (-0.6, 0, 0.8). A zero vector is returned as it is.
std::array<double, 3> canonicalPull(const std::array<double, 3>& d) {
    for (int k = 2; k >= 0; --k)
        if (d[k] != 0.0) return d[k] > 0.0 ? d : std::array<double, 3>{-d[0], -d[1], -d[2]};
    return d;
}

// The axes go in first, so a principal axis or face group lying along one is reported as an axis.
std::vector<PullCandidate> pullCandidates(const PartRead& read, const PullSearchSettings& settings) {
    std::vector<PullCandidate> list;
    addCandidate(list, {0, 0, 1}, "axis");
    addCandidate(list, {1, 0, 0}, "axis");
    addCandidate(list, {0, 1, 0}, "axis");
    const std::vector<Face> all = faces(read.mesh);
    double area = 0.0;
    std::array<double, 3> mean{0, 0, 0};
    for (const Face& f : all) {
        area += f.area;
        for (int k = 0; k < 3; ++k) mean[k] += f.area * f.centroid[k];
    }
    // A mesh with no usable face skips the two shape-based sources, which would divide by this
    // area, and keeps the axes and the sphere.
    if (area > 0.0) {
        for (double& m : mean) m /= area;
        // The area-weighted scatter of the face centroids about their mean. It is not divided by
        // the area, since scaling a matrix leaves its eigenvectors alone.
        std::array<std::array<double, 3>, 3> spread{};
        for (const Face& f : all)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    spread[i][j] += f.area * (f.centroid[i] - mean[i]) * (f.centroid[j] - mean[j]);
        const auto v = eigenvectors(spread);
        for (int k = 0; k < 3; ++k) addCandidate(list, {v[0][k], v[1][k], v[2][k]}, "principal axis");
        // Planar face groups: normals binned finely, both senses together.
        std::map<std::tuple<long, long, long>, std::pair<double, std::array<double, 3>>> groups;
        for (const Face& f : all) {
            // Giving opposite normals one sense puts both sides of a plate in the same group. Bins
            // are 0.01 wide per component, so a z normal gets the key (0, 0, 100).
            const std::array<double, 3> n = canonicalPull(f.normal);
            const auto key = std::make_tuple(std::lround(n[0] * 100.0), std::lround(n[1] * 100.0), std::lround(n[2] * 100.0));
            auto& g = groups[key];
            g.first += f.area;
            // The sum is an area-weighted normal and not of unit length; addCandidate scales it.
            for (int k = 0; k < 3; ++k) g.second[k] += f.area * n[k];
        }
        std::vector<std::pair<double, std::array<double, 3>>> ranked;
        for (const auto& g : groups) ranked.push_back(g.second);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // A group that repeats an earlier direction still uses one of the places. On a surface of
        // 1000 mm² a group needs at least 10 mm² to be offered.
        for (std::size_t k = 0; k < ranked.size() && k < static_cast<std::size_t>(kFaceGroups); ++k)
            if (ranked[k].first >= kLeastFaceGroupShare * area) addCandidate(list, ranked[k].second, "face group");
    }
    const int points = std::max(settings.spherePoints, 0);
    // Turning by the golden angle, about 137.5 degrees, from point to point keeps neighbours from
    // lining up.
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < points; ++i) {
        // Even steps in z cut the sphere into bands of equal area: 4 points lie at 0.125, 0.375,
        // 0.625 and 0.875. Only the upper half is covered, since opposite pulls count as one.
        const double z = (i + 0.5) / points;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        addCandidate(list, {r * std::cos(golden * i), r * std::sin(golden * i), z}, "sphere");
    }
    return list;
}

PullSearch searchPull(const PartRead& read, const Options& options, const PullSearchSettings& settings,
                      Progress& progress) {
    PullSearch search;
    std::vector<PullCandidate> list = pullCandidates(read, settings);
    std::vector<std::size_t> all(list.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    progress.begin("screening pulls");
    const double coarse = std::min(kPullScreeningVoxels, options.voxelBudget);
    // A cancelled search returns no pulls, even if some candidates were already measured.
    if (!measureAll(read, list, all, 0.0, coarse, options, settings, false, progress)) {
        search.cancelled = true;
        return search;
    }
    search.screened = static_cast<int>(list.size());
    // Read before the sort, while the front is still the z axis that was added first.
    if (!list.empty()) search.screeningVoxelMm = list.front().screening.voxelMm;
    std::stable_sort(list.begin(), list.end(),
                     [](const PullCandidate& a, const PullCandidate& b) { return a.screening.score < b.screening.score; });
    // At least one candidate goes on, even when the settings ask for none.
    list.resize(std::min(list.size(), static_cast<std::size_t>(std::max(settings.count, 1))));
    std::vector<std::size_t> best(list.size());
    for (std::size_t k = 0; k < best.size(); ++k) best[k] = k;
    progress.begin("pulls on the part's grid");
    // This pass fills final and leaves the screening figures in place beside it.
    if (!measureAll(read, list, best, options.voxelSize, options.voxelBudget, options, settings, true, progress)) {
        search.cancelled = true;
        return search;
    }
    progress.end();
    for (PullCandidate& c : list) {
        c.rerun = true;
        c.reason = reasonFor(c);
    }
    if (!list.empty()) search.voxelMm = list.front().final.voxelMm;
    // The finer grid can change the order found in screening, so the list is sorted again; the
    // stable sort leaves equal scores in their screening order.
    std::stable_sort(list.begin(), list.end(),
                     [](const PullCandidate& a, const PullCandidate& b) { return a.final.score < b.final.score; });
    search.pulls = std::move(list);
    return search;
}

}  // namespace velidor::host
