#include "thickness/thickness_figures.h"

#include <algorithm>

namespace velidor::host {

namespace {

std::size_t rank(const std::vector<float>& values, double percent) {
    return std::min(values.size() - 1, static_cast<std::size_t>(values.size() * percent / 100.0));
}

// The value of rank k, where values[from, to) holds the ranks from..to-1 in some order.
float ranked(std::vector<float>& values, std::size_t k, std::size_t from, std::size_t to) {
    std::nth_element(values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(k),
                     values.begin() + static_cast<std::ptrdiff_t>(to));
    return values[k];
}

// The voxel of thickness `value` with the most part neighbours on the far side
// of it (thinner when `thin`, thicker otherwise).
std::size_t regionVoxel(const std::vector<unsigned char>& voxels, const std::vector<float>& thickness,
                        const GridPlan& g, float value, bool thin) {
    const std::size_t sx = static_cast<std::size_t>(g.gridX), sxy = g.layerSize();
    std::size_t best = 0;
    int bestCount = -1;
    for (std::size_t id = 0; id < voxels.size(); ++id) {
        if (voxels[id] == 0 || thickness[id] != value) continue;
        int count = 0;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::size_t n = id + dx + sx * dy + sxy * dz;
                    if (voxels[n] != 0 && (thin ? thickness[n] <= value : thickness[n] >= value)) ++count;
                }
        if (count > bestCount) bestCount = count, best = id;
    }
    return best;
}

}  // namespace

ThicknessFigures thicknessFigures(const std::vector<unsigned char>& voxels, const std::vector<float>& thickness,
                                  const GridPlan& grid) {
    ThicknessFigures f;
    std::vector<float> values;
    for (std::size_t id = 0; id < voxels.size(); ++id)
        if (voxels[id] != 0) values.push_back(thickness[id]);
    if (values.empty()) return f;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    f.lowest = *lo;
    f.highest = *hi;
    // The median splits the values, so the thinnest lie among those below it
    // and the thickest among those above: each search only in its part.
    const std::size_t middle = rank(values, 50.0), thin = rank(values, kThinnestPercentile),
                      thick = rank(values, kThickestPercentile);
    f.nominal = ranked(values, middle, 0, values.size());
    f.thinnest = ranked(values, thin, 0, middle + 1);
    f.thickest = ranked(values, thick, middle, values.size());
    f.thinnestId = regionVoxel(voxels, thickness, grid, f.thinnest, true);
    f.thickestId = regionVoxel(voxels, thickness, grid, f.thickest, false);
    return f;
}

}  // namespace velidor::host
