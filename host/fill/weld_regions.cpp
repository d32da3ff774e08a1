#include "fill/weld_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

namespace {

// The weld voxels' states by id, sorted, in place of a per-voxel array of the
// whole grid: weld voxels are few.
class WeldVoxelStates {
public:
    explicit WeldVoxelStates(const std::vector<unsigned int>& ids) : ids_(ids) {
        std::sort(ids_.begin(), ids_.end());
        ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
        state_.assign(ids_.size(), 0);
    }
    // The state of voxel id; a voxel that is no weld voxel reads 0 and takes no other.
    unsigned char get(std::size_t id) const {
        const std::size_t k = find(id);
        return k < ids_.size() ? state_[k] : 0;
    }
    void set(std::size_t id, unsigned char state) {
        const std::size_t k = find(id);
        if (k < ids_.size()) state_[k] = state;
    }

private:
    std::size_t find(std::size_t id) const {
        const auto at = std::lower_bound(ids_.begin(), ids_.end(), id,
                                         [](unsigned int a, std::size_t b) { return a < b; });
        return at != ids_.end() && *at == id ? static_cast<std::size_t>(at - ids_.begin()) : ids_.size();
    }
    std::vector<unsigned int> ids_;
    std::vector<unsigned char> state_;
};

}  // namespace

void findWeldRegions(const VoxelPart& part, WeldLines& weld) {
    const GridPlan& g = part.grid;
    // 1: a weld voxel not yet in a region, 2: in one; its score by its position among the ids.
    WeldVoxelStates mark(weld.ids);
    std::vector<std::pair<unsigned int, float>> scores;
    for (std::size_t i = 0; i < weld.ids.size(); ++i) {
        if (weld.ids[i] >= g.voxelCount()) continue;
        mark.set(weld.ids[i], 1);
        scores.emplace_back(weld.ids[i], weld.scores[i]);
    }
    // A repeated id keeps its last score, as a per-voxel array written in order would.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const std::pair<unsigned int, float>& a, const std::pair<unsigned int, float>& b) { return a.first < b.first; });
    auto scoreOf = [&](unsigned int id) {
        auto at = std::upper_bound(scores.begin(), scores.end(), id,
                                   [](unsigned int v, const std::pair<unsigned int, float>& e) { return v < e.first; });
        return at == scores.begin() || (at - 1)->first != id ? 0.0f : (at - 1)->second;
    };
    const long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    std::vector<unsigned int> stack;
    for (const unsigned int seed : weld.ids) {
        if (seed >= g.voxelCount() || mark.get(seed) != 1) continue;
        WeldRegion region;
        mark.set(seed, 2);
        stack.push_back(seed);
        while (!stack.empty()) {
            const unsigned int id = stack.back();
            stack.pop_back();
            ++region.voxelCount;
            region.maxScore = std::max(region.maxScore, scoreOf(id));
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
                        if (mark.get(n) != 1) continue;
                        mark.set(n, 2);
                        stack.push_back(n);
                    }
        }
        weld.regions.push_back(region);
    }
    std::stable_sort(weld.regions.begin(), weld.regions.end(),
                     [](const WeldRegion& a, const WeldRegion& b) { return a.voxelCount > b.voxelCount; });
}

}  // namespace velidor::host
