// Connected sets of marked voxels, as the findings group them.
#ifndef VELIDOR_HOST_GRID_VOXEL_REGIONS_H
#define VELIDOR_HOST_GRID_VOXEL_REGIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/grid_plan.h"

namespace velidor::host {

// Inputs: grid, mark (per grid voxel, 1 for a voxel to group). Groups the
// marked voxels into 26-connected sets, in order of their lowest id, and calls
// visit(set) for each; mark becomes 2 where it was 1.
template <typename Visit>
void forEachRegion(const GridPlan& g, std::vector<std::uint8_t>& mark, Visit visit) {
    std::vector<std::size_t> stack, region;
    for (std::size_t seed = 0; seed < mark.size(); ++seed) {
        if (mark[seed] != 1) continue;
        region.clear();
        mark[seed] = 2;
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t id = stack.back();
            stack.pop_back();
            region.push_back(id);
            const std::array<std::size_t, 3> c = g.coordinates(id);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const long x = static_cast<long>(c[0]) + dx, y = static_cast<long>(c[1]) + dy,
                                   z = static_cast<long>(c[2]) + dz;
                        if (x < 0 || y < 0 || z < 0 || x >= g.gridX || y >= g.gridY || z >= g.gridZ) continue;
                        const std::size_t n = g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(z));
                        if (mark[n] != 1) continue;
                        mark[n] = 2;
                        stack.push_back(n);
                    }
        }
        visit(region);
    }
}

}  // namespace velidor::host

#endif
