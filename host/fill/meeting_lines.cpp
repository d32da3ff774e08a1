#include "fill/meeting_lines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>

#include "grid/extent.h"

namespace velidor::host {

namespace {

constexpr double kPi = 3.14159265358979323846;

// How far back along its path a front's direction of arrival is taken, as a share of the nominal wall.
constexpr double kArrivalWallShare = 0.5;

struct Step {
    long offset[3];
    double length;  // in voxel edges
};

std::vector<Step> neighbourSteps() {
    std::vector<Step> steps;
    for (long dz = -1; dz <= 1; ++dz)
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0 || dz != 0)
                    steps.push_back({{dx, dy, dz}, std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz))});
    return steps;
}

const std::vector<Step>& steps26() {
    static const std::vector<Step> steps = neighbourSteps();
    return steps;
}

// Input: voxel coordinates c and a step. Output: the neighbour's id, or false when it leaves the grid.
bool neighbour(const GridPlan& g, const std::array<std::size_t, 3>& c, const long offset[3], std::size_t& out) {
    long p[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<long>(c[k]) + offset[k];
        if (p[k] < 0 || p[k] >= g.size(k)) return false;
    }
    out = g.id(static_cast<std::size_t>(p[0]), static_cast<std::size_t>(p[1]), static_cast<std::size_t>(p[2]));
    return true;
}

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

double minLineLength(double voxelSize, double wallMm) {
    return std::max(kMinLineSpanVoxels * voxelSize, kMinLineWallShare * wallMm);
}

ArrivalDirections::ArrivalDirections(const GridPlan& grid, const std::vector<unsigned int>& position,
                                     const std::vector<float>& cost, double reach)
    : grid_(grid), position_(position), cost_(cost), layer_(std::max<std::size_t>(grid.layerSize(), 1)),
      traced_(kTracedLayers * layer_, {0, 0, 0, 0}) {
    for (std::size_t& z : tracedLayer_) z = std::numeric_limits<std::size_t>::max();
    const std::vector<Step>& steps = steps26();
    for (std::size_t k = 0; k < steps.size(); ++k)
        delta_[k] = steps[k].offset[0] + steps[k].offset[1] * static_cast<long>(grid.gridX) +
                    steps[k].offset[2] * static_cast<long>(layer_);
    steps_ = grid.voxelSize > 0.0 ? static_cast<int>(std::ceil(reach / grid.voxelSize)) : 1;
    steps_ = std::clamp(steps_, 1, 64);
    // A trace from a face neighbour of a voxel in layer z reads layers z - steps_ - 1 to z + steps_ + 1.
    windowLayers_ = std::min<std::size_t>(2 * static_cast<std::size_t>(steps_) + 3,
                                          static_cast<std::size_t>(std::max(grid.gridZ, 1)));
    window_.resize(windowLayers_ * layer_);
}

void ArrivalDirections::reachLayer(std::size_t z) {
    const std::size_t end = std::min(z + static_cast<std::size_t>(steps_) + 2, static_cast<std::size_t>(grid_.gridZ));
    for (std::size_t layer = std::max(loadedEnd_, end > windowLayers_ ? end - windowLayers_ : 0); layer < end; ++layer) {
        float* slot = window_.data() + (layer % windowLayers_) * layer_;
        const unsigned int* place = position_.data() + layer * layer_;
        for (std::size_t i = 0; i < layer_; ++i) slot[i] = costByPlace(place[i]);
    }
    loadedEnd_ = std::max(loadedEnd_, end);
}

namespace {

// Input: a whole-voxel offset. Output: its unit direction as kept, in floats; zero for no offset.
// (Each component on its own: GCC 12 at -O3 drops the rounding to float of a pair it vectorizes.)
std::array<double, 3> unitOf(const double offset[3]) {
    const double norm = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
    const double length = norm > 0.0 ? std::sqrt(norm) : 1.0;
    std::array<double, 3> d;
    for (int k = 0; k < 3; ++k) {
        volatile float kept = static_cast<float>(offset[k] / length);
        d[static_cast<std::size_t>(k)] = kept;
    }
    return d;
}

}  // namespace

std::array<double, 3> ArrivalDirections::at(std::size_t id) {
    const std::size_t layer = id / layer_;
    const std::size_t slot = layer % kTracedLayers;
    std::array<std::int8_t, 4>* const kept = traced_.data() + slot * layer_;
    if (tracedLayer_[slot] == layer && kept[id % layer_][3] != 0) {
        const std::array<std::int8_t, 4>& t = kept[id % layer_];
        const double offset[3] = {static_cast<double>(t[0]), static_cast<double>(t[1]), static_cast<double>(t[2])};
        return unitOf(offset);
    }
    // Down the fill cost, one steepest step at a time; a voxel with no lower neighbour is a gate.
    const std::array<std::size_t, 3> to = grid_.coordinates(id);
    std::array<std::size_t, 3> c = to;  // of `at`, followed step by step
    const std::size_t gx = static_cast<std::size_t>(grid_.gridX);
    std::size_t at = id;
    double travelled = 0.0;
    for (int s = 0; s < steps_ && travelled < steps_; ++s) {
        std::size_t best = at;
        const Step* bestStep = nullptr;
        double bestSlope = 0.0, bestLength = 0.0;
        // The three layers the 26 neighbours lie in, from the window when it holds them.
        const float* layers[3];
        for (int d = 0; d < 3; ++d)
            layers[d] = c[2] + d >= 1 ? layerCosts(c[2] + d - 1) : nullptr;
        const std::size_t inLayer = c[0] + c[1] * gx;
        const float here = layers[1] != nullptr ? layers[1][inLayer] : cost(at);
        // Away from the grid's faces every neighbour is a fixed id step away.
        const bool inner = c[0] >= 1 && c[1] >= 1 && c[2] >= 1 && c[0] + 1 < gx &&
                           c[1] + 1 < static_cast<std::size_t>(grid_.gridY) &&
                           c[2] + 1 < static_cast<std::size_t>(grid_.gridZ);
        const std::vector<Step>& steps = steps26();
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const Step& step = steps[k];
            std::size_t n;
            if (inner)
                n = at + static_cast<std::size_t>(delta_[k]);
            else if (!neighbour(grid_, c, step.offset, n))
                continue;
            const float* costs = layers[step.offset[2] + 1];
            const float there = costs != nullptr ? costs[n - (c[2] + step.offset[2]) * layer_] : costByPlace(position_[n]);
            if (!(there < here)) continue;
            const double slope = (static_cast<double>(there) - here) / step.length;
            if (slope < bestSlope) {
                bestSlope = slope;
                best = n;
                bestStep = &step;
                bestLength = step.length;
            }
        }
        if (best == at) break;
        at = best;
        for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] += static_cast<std::size_t>(bestStep->offset[k]);
        travelled += bestLength;
    }
    const std::array<std::size_t, 3>& from = c;
    double offset[3];
    for (int k = 0; k < 3; ++k) offset[k] = static_cast<double>(to[k]) - static_cast<double>(from[k]);
    if (tracedLayer_[slot] != layer) {
        std::fill(kept, kept + layer_, std::array<std::int8_t, 4>{0, 0, 0, 0});
        tracedLayer_[slot] = layer;
    }
    kept[id % layer_] = {static_cast<std::int8_t>(offset[0]), static_cast<std::int8_t>(offset[1]),
                         static_cast<std::int8_t>(offset[2]), 1};
    return unitOf(offset);
}

namespace {

// Input: a surface voxel. Output: the point of the part's surface it stands for, mm: its centre moved
// half a voxel out through each face open to the outside (both or neither of two opposite faces: not
// along that axis), so that a line round an edge runs on the edge, not half a voxel inside it.
std::array<double, 3> surfacePoint(const VoxelPart& part, std::size_t id) {
    const GridPlan& g = part.grid;
    std::array<double, 3> p = g.centre(id);
    const std::array<std::size_t, 3> c = g.coordinates(id);
    for (int k = 0; k < 3; ++k) {
        int open = 0;
        for (const long side : {-1L, 1L}) {
            long offset[3] = {0, 0, 0};
            offset[k] = side;
            std::size_t n;
            if (!neighbour(g, c, offset, n) || part.voxels[n] == kOutsideByte) open += static_cast<int>(side);
        }
        p[static_cast<std::size_t>(k)] += 0.5 * g.voxelSize * open;
    }
    return p;
}

}  // namespace

double lengthAlong(const VoxelPart& part, const std::vector<unsigned int>& ids) {
    if (ids.empty()) return 0.0;
    const GridPlan& g = part.grid;
    std::unordered_map<unsigned int, int> local;
    local.reserve(ids.size() * 2);
    std::vector<std::array<double, 3>> point(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        local.emplace(ids[k], static_cast<int>(k));
        point[k] = surfacePoint(part, ids[k]);
    }
    auto forNeighbours = [&](int k, const std::function<void(int)>& visit) {
        const std::array<std::size_t, 3> c = g.coordinates(ids[static_cast<std::size_t>(k)]);
        for (const Step& step : steps26()) {
            std::size_t n;
            if (!neighbour(g, c, step.offset, n)) continue;
            const auto found = local.find(static_cast<unsigned int>(n));
            if (found != local.end()) visit(found->second);
        }
    };
    // Distances along the run, between the voxels' surface points.
    std::vector<double> d;
    auto distancesFrom = [&](int source) {
        d.assign(ids.size(), std::numeric_limits<double>::infinity());
        using Item = std::pair<double, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        d[static_cast<std::size_t>(source)] = 0.0;
        queue.push({0.0, source});
        while (!queue.empty()) {
            const Item top = queue.top();
            queue.pop();
            const std::array<double, 3>& p = point[static_cast<std::size_t>(top.second)];
            if (top.first > d[static_cast<std::size_t>(top.second)]) continue;
            forNeighbours(top.second, [&](int n) {
                const std::array<double, 3>& q = point[static_cast<std::size_t>(n)];
                const double w = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                           (p[2] - q[2]) * (p[2] - q[2]));
                if (top.first + w < d[static_cast<std::size_t>(n)]) {
                    d[static_cast<std::size_t>(n)] = top.first + w;
                    queue.push({top.first + w, n});
                }
            });
        }
    };
    auto farthestOf = [&]() {
        int far = 0;
        for (std::size_t k = 0; k < d.size(); ++k)
            if (d[k] > d[static_cast<std::size_t>(far)]) far = static_cast<int>(k);
        return far;
    };
    distancesFrom(0);
    distancesFrom(farthestOf());
    const double farthest = d[static_cast<std::size_t>(farthestOf())];
    // A closed loop: the voxels between a quarter and three quarters of the way round from one end form
    // two arcs, each running from near the first quarter to near the third.
    int arcs = 0;
    std::vector<char> seen(ids.size(), 0);
    std::vector<int> stack;
    auto middle = [&](std::size_t k) { return d[k] >= 0.25 * farthest && d[k] <= 0.75 * farthest; };
    for (std::size_t seed = 0; seed < ids.size() && farthest > 0.0; ++seed) {
        if (seen[seed] || !middle(seed)) continue;
        bool nearStart = false, nearEnd = false;
        seen[seed] = 1;
        stack.push_back(static_cast<int>(seed));
        while (!stack.empty()) {
            const std::size_t k = static_cast<std::size_t>(stack.back());
            stack.pop_back();
            nearStart = nearStart || d[k] <= 0.3 * farthest;
            nearEnd = nearEnd || d[k] >= 0.7 * farthest;
            forNeighbours(static_cast<int>(k), [&](int n) {
                if (!seen[static_cast<std::size_t>(n)] && middle(static_cast<std::size_t>(n))) {
                    seen[static_cast<std::size_t>(n)] = 1;
                    stack.push_back(n);
                }
            });
        }
        arcs += nearStart && nearEnd;
    }
    // Round a loop twice the way to its far side; along a line its span and its end voxels' half edges.
    return arcs >= 2 ? 2.0 * farthest : farthest + g.voxelSize;
}

void findMeetingLines(const VoxelPart& part, const FillResult& fill, double wallMm, WeldLines& weld,
                      const std::vector<unsigned int>* position, Progress* progress) {
    weld.lines.clear();
    if (fill.order.empty()) return;
    const GridPlan& g = part.grid;
    // The fill cost by voxel through the fill order's places: no per-voxel copy of the costs.
    std::vector<unsigned int> own;
    if (position == nullptr || position->size() != g.voxelCount()) {
        own.assign(g.voxelCount(), std::numeric_limits<unsigned int>::max());
        for (std::size_t k = 0; k < fill.order.size() && k < fill.cost.size(); ++k)
            if (fill.order[k] < own.size()) own[fill.order[k]] = static_cast<unsigned int>(k);
        position = &own;
    }
    ArrivalDirections arrival(g, *position, fill.cost, std::max(3.0 * g.voxelSize, kArrivalWallShare * wallMm));

    // The widest angle at which fronts meet at each surface voxel, where they meet.
    std::unordered_map<unsigned int, float> angle;
    static const long faces[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const double minCos = std::cos(kMinMeetingAngleDegrees * kPi / 180.0);
    const std::size_t layer = std::max<std::size_t>(g.layerSize(), 1);
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        if (id % layer == 0) {
            arrival.reachLayer(id / layer);
            if (progress != nullptr) progress->percent(static_cast<int>(100 * (id / layer) / std::max(g.gridZ, 1)));
        }
        if (part.voxels[id] != kSurfaceByte || !std::isfinite(arrival.cost(id))) continue;
        const std::array<double, 3> a = arrival.at(id);
        if (dot(a, a) == 0.0) continue;
        const std::array<std::size_t, 3> c = g.coordinates(id);
        double widest = 2.0;  // cosine of the widest angle
        for (const auto& face : faces) {
            std::size_t n;
            if (!neighbour(g, c, face, n) || !std::isfinite(arrival.cost(n))) continue;
            const std::array<double, 3> towards = {static_cast<double>(face[0]), static_cast<double>(face[1]),
                                                   static_cast<double>(face[2])};
            // Each front heads towards the other: they meet, not part (the neighbour's traced only then).
            if (!(dot(a, towards) > 0.0)) continue;
            const std::array<double, 3> b = arrival.at(n);
            if (!(dot(b, towards) < 0.0)) continue;
            widest = std::min(widest, dot(a, b));
        }
        if (widest <= minCos)
            angle.emplace(static_cast<unsigned int>(id),
                          static_cast<float>(std::acos(std::clamp(widest, -1.0, 1.0)) * 180.0 / kPi));
    }

    // Runs of voxels of one kind: a line behind a hole is a weld where the fronts meet head on and a
    // meld line further back.
    const double shortest = minLineLength(g.voxelSize, wallMm);
    std::vector<unsigned int> seeds;
    seeds.reserve(angle.size());
    for (const auto& entry : angle) seeds.push_back(entry.first);
    std::sort(seeds.begin(), seeds.end());
    std::unordered_map<unsigned int, bool> taken;
    std::vector<unsigned int> stack;
    std::vector<float> angles;
    for (const unsigned int seed : seeds) {
        if (taken.count(seed)) continue;
        const bool weldKind = angle[seed] >= kWeldAngleDegrees;
        WeldLine line;
        angles.clear();
        taken.emplace(seed, true);
        stack.push_back(seed);
        while (!stack.empty()) {
            const unsigned int id = stack.back();
            stack.pop_back();
            line.ids.push_back(id);
            angles.push_back(angle[id]);
            const std::array<double, 3> p = g.centre(id);
            grow(line.extent, p.data(), 0.5 * g.voxelSize);
            const std::array<std::size_t, 3> c = g.coordinates(id);
            for (const Step& step : steps26()) {
                std::size_t n;
                if (!neighbour(g, c, step.offset, n)) continue;
                const auto found = angle.find(static_cast<unsigned int>(n));
                if (found == angle.end() || (found->second >= kWeldAngleDegrees) != weldKind) continue;
                if (!taken.emplace(static_cast<unsigned int>(n), true).second) continue;
                stack.push_back(static_cast<unsigned int>(n));
            }
        }
        std::sort(line.ids.begin(), line.ids.end());
        line.voxelCount = static_cast<int>(line.ids.size());
        line.length = lengthAlong(part, line.ids);
        if (line.length < shortest - 1e-9) continue;
        std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
        line.meetingAngle = angles[angles.size() / 2];
        line.weld = weldKind;
        weld.lines.push_back(std::move(line));
    }
    std::stable_sort(weld.lines.begin(), weld.lines.end(), [](const WeldLine& a, const WeldLine& b) {
        return a.length != b.length ? a.length > b.length : a.weld > b.weld;
    });
}

}  // namespace velidor::host
