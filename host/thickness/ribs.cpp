#include "thickness/ribs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "grid/voxel_regions.h"

namespace velidor::host {

namespace {

// Candidates: thinner than the "too thin" limit, thicker than this share of the nominal.
constexpr double kThinShare = 0.8;
constexpr double kLeastShare = 0.3;
// The wall a rib stands on is at least this much thicker than the rib.
constexpr double kStandsOnRatio = 1.2;
constexpr int kMinRibVoxels = 8;

// Input: values, a share 0..1. Output: that quantile of them.
double quantile(std::vector<float>& values, double share) {
    if (values.empty()) return 0.0;
    const std::size_t k = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k];
}

// A rib stands on its wall at one side: the centre of the voxels where it meets the wall lies this share
// of the rib's span from its own centre, and its own thickness, at least (a thin panel framed by thicker
// walls meets them all round).
constexpr double kOneSidedShare = 0.25;

}  // namespace

std::vector<Rib> findRibs(const std::vector<unsigned char>& voxels, const std::vector<float>& thickness,
                          const GridPlan& g, double nominalMm) {
    std::vector<Rib> ribs;
    if (!(nominalMm > 0.0) || thickness.size() != g.voxelCount() || voxels.size() != g.voxelCount()) return ribs;
    const double h = g.voxelSize;
    // 1: a candidate; 2: taken into a region; 3: in the shell about the region being measured.
    std::vector<std::uint8_t> mark(g.voxelCount(), 0);
    for (std::size_t id = 0; id < mark.size(); ++id)
        mark[id] = voxels[id] != 0 && thickness[id] < kThinShare * nominalMm && thickness[id] >= kLeastShare * nominalMm;
    const int shellSteps = std::max(1, static_cast<int>(std::ceil(0.5 * nominalMm / h)));
    std::vector<std::size_t> layer, next, shell;
    std::vector<float> values;
    auto forNeighbours = [&](std::size_t id, auto visit) { forEachNeighbour26(g, id, visit); };
    forEachRegion(g, mark, [&](const std::vector<std::size_t>& region) {
        if (static_cast<int>(region.size()) < kMinRibVoxels) return;
        values.clear();
        for (const std::size_t id : region) values.push_back(thickness[id]);
        const double rib = quantile(values, 0.5);
        // The part voxels within half a wall of the region, the thicker ones of them: the wall it stands on.
        // Its first layer's thicker voxels are where it meets the wall.
        shell.clear();
        layer.assign(region.begin(), region.end());
        std::array<double, 3> contact{0, 0, 0};
        double contacts = 0.0;
        for (int step = 0; step < shellSteps && !layer.empty(); ++step) {
            next.clear();
            for (const std::size_t id : layer)
                forNeighbours(id, [&](std::size_t n) {
                    if (voxels[n] == 0 || mark[n] != 0) return;
                    mark[n] = 3;
                    next.push_back(n);
                    shell.push_back(n);
                    if (step == 0 && thickness[n] >= kStandsOnRatio * rib) {
                        const std::array<double, 3> p = g.centre(n);
                        for (int k = 0; k < 3; ++k) contact[static_cast<std::size_t>(k)] += p[static_cast<std::size_t>(k)];
                        contacts += 1.0;
                    }
                });
            layer.swap(next);
        }
        values.clear();
        for (const std::size_t id : shell) {
            mark[id] = 0;
            if (thickness[id] >= kStandsOnRatio * rib) values.push_back(thickness[id]);
        }
        if (values.empty() || contacts == 0.0) return;
        // The lower quartile: the plain wall, not the thicker junction at the rib's root.
        const double wall = quantile(values, 0.25);
        std::array<double, 3> centre{0, 0, 0};
        for (const std::size_t id : region) {
            const std::array<double, 3> p = g.centre(id);
            for (int k = 0; k < 3; ++k) centre[static_cast<std::size_t>(k)] += p[static_cast<std::size_t>(k)] / region.size();
        }
        std::array<double, 3> away{0, 0, 0};
        double offset = 0.0;
        for (int k = 0; k < 3; ++k) {
            away[static_cast<std::size_t>(k)] = centre[static_cast<std::size_t>(k)] - contact[static_cast<std::size_t>(k)] / contacts;
            offset += away[static_cast<std::size_t>(k)] * away[static_cast<std::size_t>(k)];
        }
        offset = std::sqrt(offset);
        if (!(offset > 0.0)) return;
        double lo = 0.0, hi = 0.0;
        for (std::size_t k = 0; k < region.size(); ++k) {
            const std::array<double, 3> p = g.centre(region[k]);
            const double t = ((p[0] - centre[0]) * away[0] + (p[1] - centre[1]) * away[1] + (p[2] - centre[2]) * away[2]) / offset;
            lo = k == 0 ? t : std::min(lo, t);
            hi = k == 0 ? t : std::max(hi, t);
        }
        if (offset < std::max(rib, kOneSidedShare * (hi - lo + h))) return;
        const double margin = 0.5 * h;
        if (rib < kRibLowShare * wall - margin || rib > kRibHighShare * wall + margin) return;
        Rib found;
        found.thicknessMm = rib;
        found.wallMm = wall;
        found.share = rib / wall;
        found.voxels = static_cast<int>(region.size());
        for (const std::size_t id : region) {
            const std::array<double, 3> p = g.centre(id);
            grow(found.extent, p.data(), 0.5 * h);
        }
        ribs.push_back(found);
    });
    std::stable_sort(ribs.begin(), ribs.end(), [](const Rib& a, const Rib& b) { return a.voxels > b.voxels; });
    return ribs;
}

}  // namespace velidor::host
