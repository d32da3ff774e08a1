#include "fill/weld_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

void findWeldRegions(const VoxelPart& part, WeldLines& weld) {
    const GridPlan& g = part.grid;
    std::vector<unsigned char> mark(g.voxelCount(), 0);
    std::vector<float> score(g.voxelCount(), 0.0f);
    for (std::size_t i = 0; i < weld.ids.size(); ++i) {
        if (weld.ids[i] >= mark.size()) continue;
        mark[weld.ids[i]] = 1;
        score[weld.ids[i]] = weld.scores[i];
    }
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    std::vector<unsigned int> stack;
    for (const unsigned int seed : weld.ids) {
        if (seed >= mark.size() || mark[seed] != 1) continue;
        WeldRegion region;
        mark[seed] = 2;
        stack.push_back(seed);
        while (!stack.empty()) {
            const unsigned int id = stack.back();
            stack.pop_back();
            ++region.voxelCount;
            region.maxScore = std::max(region.maxScore, score[id]);
            double p[3];
            voxelCentre(g, id, p);
            grow(region.extent, p, 0.5 * g.voxelSize);
            const std::array<std::size_t, 3> c = g.coordinates(id);
            const long x = static_cast<long>(c[0]), y = static_cast<long>(c[1]), z = static_cast<long>(c[2]);
            for (long dz = -1; dz <= 1; ++dz)
                for (long dy = -1; dy <= 1; ++dy)
                    for (long dx = -1; dx <= 1; ++dx) {
                        const long nx = x + dx, ny = y + dy, nz = z + dz;
                        if (nx < 0 || ny < 0 || nz < 0 || nx >= gx || ny >= gy || nz >= gz) continue;
                        const unsigned int n = static_cast<unsigned int>(nx + gx * (ny + gy * nz));
                        if (mark[n] != 1) continue;
                        mark[n] = 2;
                        stack.push_back(n);
                    }
        }
        weld.regions.push_back(region);
    }
    std::stable_sort(weld.regions.begin(), weld.regions.end(),
                     [](const WeldRegion& a, const WeldRegion& b) { return a.voxelCount > b.voxelCount; });
}

}  // namespace velidor::host
