#include "fill/pressure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "base/worker_threads.h"
#include "fill/fill_predecessors.h"
#include "fill/sorted_costs.h"

namespace velidor::host {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Half the cost band over which the front's cross-section is counted, in voxel
// edges of advance at the voxel: wide enough to smooth the order's steps.
constexpr double kBandEdges = 2.5;

// Face-connected groups of voxels of one risk, largest first.
void findRiskRegions(const GridPlan& g, const FillResult& fill, const std::vector<std::uint32_t>& position,
                     int partVoxels, FillPressure& out) {
    const std::size_t n = fill.order.size();
    std::vector<std::uint8_t> seen(n, 0);
    std::vector<std::uint32_t> stack;
    const long long dims[3] = {g.gridX, g.gridY, g.gridZ};
    for (std::size_t start = 0; start < n; ++start) {
        const std::uint8_t kind = out.risk[start];
        if (kind == kNoFillRisk || seen[start]) continue;
        FillRiskRegion region;
        region.kind = kind == kShortShotRisk ? "short shot" : "hesitation";
        std::uint32_t last = static_cast<std::uint32_t>(start);
        seen[start] = 1;
        stack.assign(1, static_cast<std::uint32_t>(start));
        while (!stack.empty()) {
            const std::uint32_t k = stack.back();
            stack.pop_back();
            ++region.voxels;
            last = std::max(last, k);
            region.maxPressureMPa = std::max(region.maxPressureMPa, static_cast<double>(out.pressure[k]));
            const std::array<double, 3> p = g.centre(fill.order[k]);
            grow(region.extent, p.data(), 0.5 * g.voxelSize);
            const std::array<std::size_t, 3> c = g.coordinates(fill.order[k]);
            for (int axis = 0; axis < 3; ++axis)
                for (int side = -1; side <= 1; side += 2) {
                    long long q[3] = {static_cast<long long>(c[0]), static_cast<long long>(c[1]),
                                      static_cast<long long>(c[2])};
                    q[axis] += side;
                    if (q[axis] < 0 || q[axis] >= dims[axis]) continue;
                    const std::uint32_t j = position[g.id(static_cast<std::size_t>(q[0]), static_cast<std::size_t>(q[1]),
                                                          static_cast<std::size_t>(q[2]))];
                    if (j >= fill.order.size() || seen[j] || out.risk[j] != kind) continue;
                    seen[j] = 1;
                    stack.push_back(j);
                }
        }
        region.share = static_cast<double>(region.voxels) / std::max(partVoxels, 1);
        region.position = g.centre(fill.order[last]);
        out.regions.push_back(region);
    }
    std::stable_sort(out.regions.begin(), out.regions.end(),
                     [](const FillRiskRegion& a, const FillRiskRegion& b) { return a.voxels > b.voxels; });
    if (out.regions.size() > kListedFillRisks) out.regions.resize(kListedFillRisks);
}

}  // namespace

double inverseErf(double x) {
    if (!(x > 0.0)) return 0.0;
    double lo = 0.0, hi = 6.0;
    for (int k = 0; k < 80; ++k) {
        const double mid = 0.5 * (lo + hi);
        (std::erf(mid) < x ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

FillPressure computeFillPressure(const Grid& grid, const ThicknessResult& thickness, const FillResult& fill,
                                 const Resin& resin, double machineMPa, const std::vector<unsigned int>* shared,
                                 int threads) {
    FillPressure out;
    out.machinePressureMPa = machineMPa;
    const GridPlan& g = grid.part.grid;
    const std::size_t n = fill.order.size();
    const int partVoxels = grid.part.partVoxelCount;
    if (n == 0 || partVoxels <= 0 || !(fill.injectionTime > 0.0) || fill.cost.size() != n ||
        thickness.values.size() != g.voxelCount())
        return out;
    out.computed = true;
    if (threads <= 0) threads = availableCores();
    const double a = g.voxelSize;
    const double totalTime = fill.injectionTime;
    const double flow = partVoxels * a * a * a / totalTime;  // mm^3/s
    out.flowRateCm3PerS = flow / 1000.0;

    std::vector<std::uint32_t> own;
    if (shared == nullptr || shared->size() != g.voxelCount()) {
        own.assign(g.voxelCount(), kNone);
        for (std::size_t k = 0; k < n; ++k) own[fill.order[k]] = static_cast<std::uint32_t>(k);
    }
    const std::vector<std::uint32_t>& position = own.empty() ? *shared : own;
    FillPredecessors reached = findFillPredecessors(g, fill, position, threads, &thickness.values);
    const std::vector<std::uint32_t>& predecessor = reached.from;
    // The step to the predecessor by its squared length in voxel edges; a gate's is one edge.
    std::array<float, 4> stepOf{};
    for (int squared = 0; squared < 4; ++squared)
        stepOf[static_cast<std::size_t>(squared)] =
            static_cast<float>(a * (squared == 0 ? 1.0 : std::sqrt(static_cast<double>(squared))));

    // The front arrives at the k-th voxel when k + 1 voxels' volume has entered;
    // a voxel carries flow until the last voxel reached through it fills.
    auto arrival = [&](std::size_t k) { return (static_cast<double>(k) + 1.0) / partVoxels * totalTime; };
    // The wall the melt flows in at the k-th voxel.
    auto wallAt = [&](std::size_t k) {
        const float wall = reached.gathered[k];
        return wall > 0.0f ? static_cast<double>(wall) : a;
    };
    // Each per-voxel array lives only from its first to its last use, one step after
    // another, so that no more than three of them are held at once (the run's peak).
    auto release = [](auto& values) { std::decay_t<decltype(values)>().swap(values); };

    // Frozen skin on each face: the depth below the freeze-off temperature in a
    // melt against the mould wall, 2 erfinv(theta) sqrt(alpha t).
    out.freezeOffC = freezeOffCelsius(resin);
    const double theta = (out.freezeOffC - resin.mouldC) / (resin.meltC - resin.mouldC);
    const double skinFactor = theta > 0.0 ? 2.0 * inverseErf(std::min(theta, 0.999999)) : 0.0;
    const double alpha = diffusivityMm2PerS(resin);
    auto skin = [&](double t) { return skinFactor * std::sqrt(alpha * std::max(t, 0.0)); };
    out.skinAtEndMm = skin(totalTime);

    // Hesitation: per voxel first the time its own channel closes, then the earliest on its path;
    // a voxel reached after a channel on its path closed hesitates.
    out.risk.assign(n, kNoFillRisk);
    {
        std::vector<double> closesAt(n);
        parallelSlices(threads, static_cast<long long>(n), [&](long long begin, long long end) {
            for (std::size_t k = static_cast<std::size_t>(begin); k < static_cast<std::size_t>(end); ++k)
                closesAt[k] = skinFactor > 0.0 ? arrival(k) + std::pow(0.5 * wallAt(k) / skinFactor, 2.0) / alpha
                                               : std::numeric_limits<double>::infinity();
        });
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t from = predecessor[k];
            if (from == k) continue;
            if (closesAt[from] < arrival(k)) out.risk[k] = kHesitationRisk;
            closesAt[k] = std::min(closesAt[k], closesAt[from]);
        }
    }

    // Per voxel first the time its flow ends, then (below) the pressure drop to it.
    std::vector<double> lastFlow(n);
    for (std::size_t k = 0; k < n; ++k) lastFlow[k] = arrival(k);
    for (std::size_t k = n; k-- > 0;)
        lastFlow[predecessor[k]] = std::max(lastFlow[predecessor[k]], lastFlow[k]);

    std::vector<float> sortedCopy;
    const bool sorted = std::is_sorted(fill.cost.begin(), fill.cost.end());
    if (!sorted) {
        sortedCopy = fill.cost;
        std::sort(sortedCopy.begin(), sortedCopy.end());
    }
    const std::vector<float>& cost = sorted ? fill.cost : sortedCopy;
    const double cmin = cost.front(), cmax = cost.back();
    const SortedCosts band(cost);
    // The melt stays at its own temperature: one zero-shear viscosity for all.
    const double eta0 = crossZeroShearViscosity(resin, resin.meltC + 273.15);

    // Each voxel's drop depends on it alone: slices on the threads,
    // their lowest and highest figures joined in slice order.
    struct Figures {
        double etaLow = std::numeric_limits<double>::infinity(), etaHigh = 0.0, shear = 0.0;
    };
    std::vector<Figures> figures(static_cast<std::size_t>(threads));
    const long long slice = (static_cast<long long>(n) + threads - 1) / threads;
    parallelSlices(threads, static_cast<long long>(n), [&](long long begin, long long end) {
        Figures f;  // the slice's own until its end: no cache line shared with another slice's
        for (std::size_t k = static_cast<std::size_t>(begin); k < static_cast<std::size_t>(end); ++k) {
            const double h = wallAt(k);
            double r = k < fill.flowResistance.size() ? fill.flowResistance[k] : 1.0;
            if (!(r > 0.0) || !std::isfinite(r)) r = 1.0;
            // The front's cross-section here: the voxels whose cost lies within
            // kBandEdges voxel edges of advance, per edge of advance.
            const double c = fill.cost[k], w = kBandEdges * r;
            const double lo = std::max(c - w, cmin), hi = std::min(c + w, cmax);
            const auto count = static_cast<long long>(band.upperBound(static_cast<float>(hi))) -
                               static_cast<long long>(band.lowerBound(static_cast<float>(lo)));
            const double faces = std::max(static_cast<double>(count) * r / std::max(hi - lo, r), 1.0);
            const double speed = flow / (faces * a * a);  // mm/s
            const double q = speed * h;                   // flow per unit width, mm^2/s
            // The channel stays open for the time this voxel carries flow, down to
            // a sixth of the wall where the skins meet.
            double open = h - 2.0 * skin(lastFlow[k] - arrival(k));
            open = std::max(open, h / 6.0);
            const double shear = 6.0 * q / (open * open);
            const double eta = crossViscosityFrom(resin, eta0, shear);
            lastFlow[k] = 12.0 * eta * q * stepOf[reached.squared[k]] / (open * open * open) * 1e-6;  // MPa
            f.etaLow = std::min(f.etaLow, eta);
            f.etaHigh = std::max(f.etaHigh, eta);
            f.shear = std::max(f.shear, shear);
        }
        figures[static_cast<std::size_t>(begin / slice)] = f;
    });
    release(reached.gathered);
    release(reached.squared);
    release(sortedCopy);
    out.meltViscosityPaS[0] = std::numeric_limits<double>::infinity();
    for (const Figures& f : figures) {
        out.meltViscosityPaS[0] = std::min(out.meltViscosityPaS[0], f.etaLow);
        out.meltViscosityPaS[1] = std::max(out.meltViscosityPaS[1], f.etaHigh);
        out.highestShearRate = std::max(out.highestShearRate, f.shear);
    }
    const std::vector<double>& drop = lastFlow;
    out.pressure.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t from = predecessor[k];
        out.pressure[k] = static_cast<float>((from == k ? 0.0 : out.pressure[from]) + drop[k]);
    }
    release(lastFlow);
    release(reached.from);
    out.gatePressureMPa = *std::max_element(out.pressure.begin(), out.pressure.end());
    for (std::size_t k = 0; k < n; ++k) {
        if (out.risk[k] == kNoFillRisk && out.pressure[k] > machineMPa) out.risk[k] = kShortShotRisk;
        out.shortShotVoxels += out.risk[k] == kShortShotRisk;
        out.hesitationVoxels += out.risk[k] == kHesitationRisk;
    }
    out.shortShotShare = static_cast<double>(out.shortShotVoxels) / partVoxels;
    out.hesitationShare = static_cast<double>(out.hesitationVoxels) / partVoxels;
    findRiskRegions(g, fill, position, partVoxels, out);

    // At the end of the fill the gate holds the pressure needed (at most the
    // machine's) and each voxel that less the drop to it; the mould face above
    // each column of the projection along the pull carries its highest.
    const int axis = std::clamp(fill.pullAxis, 0, 2), u = (axis + 1) % 3, v = (axis + 2) % 3;
    const std::size_t du = static_cast<std::size_t>(g.size(u)), dv = static_cast<std::size_t>(g.size(v));
    const double held = std::min(out.gatePressureMPa, machineMPa);
    // A map of the columns per slice, joined in slice order (the highest of floats, so exactly).
    // More maps than a quarter of the voxels per column would cost more than they save.
    const long long perMap = 4 * static_cast<long long>(du * dv) + 1;
    const int columnThreads = static_cast<int>(std::clamp<long long>(static_cast<long long>(n) / perMap, 1, threads));
    std::vector<std::vector<float>> columns(static_cast<std::size_t>(columnThreads));
    const long long columnSlice = (static_cast<long long>(n) + columnThreads - 1) / columnThreads;
    parallelSlices(columnThreads, static_cast<long long>(n), [&](long long begin, long long end) {
        std::vector<float>& column = columns[static_cast<std::size_t>(begin / columnSlice)];
        column.assign(du * dv, 0.0f);
        for (std::size_t k = static_cast<std::size_t>(begin); k < static_cast<std::size_t>(end); ++k) {
            const std::array<std::size_t, 3> c = g.coordinates(fill.order[k]);
            float& top = column[c[static_cast<std::size_t>(u)] + du * c[static_cast<std::size_t>(v)]];
            top = std::max(top, static_cast<float>(std::max(held - out.pressure[k], 0.0)));
        }
    });
    std::vector<float>& column = columns[0];
    for (std::size_t t = 1; t < columns.size(); ++t)
        for (std::size_t i = 0; i < column.size() && i < columns[t].size(); ++i) column[i] = std::max(column[i], columns[t][i]);
    double sum = 0.0;
    for (const float p : column) sum += p;
    out.clampForceKN = sum * a * a / 1000.0;  // MPa * mm^2 = N
    return out;
}

}  // namespace velidor::host
