#include "fill/weld_regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

namespace {

// The weld voxels' states and scores by id, in place of per-voxel arrays of
// the whole grid: one bit a grid voxel says whether it is a weld voxel, and a
// count of the bits before each word gives its place among them.
class WeldVoxelStates {
public:
    WeldVoxelStates(const std::vector<unsigned int>& ids, const std::vector<float>& scores, std::size_t voxelCount)
        : count_(voxelCount), bits_((voxelCount + 63) / 64, 0), before_(bits_.size() + 1, 0) {
        for (const unsigned int id : ids)
            if (id < count_) bits_[id >> 6] |= std::uint64_t{1} << (id & 63);
        for (std::size_t w = 0; w < bits_.size(); ++w)
            before_[w + 1] = before_[w] + static_cast<std::uint32_t>(__builtin_popcountll(bits_[w]));
        state_.assign(before_.back(), 0);
        score_.assign(before_.back(), 0.0f);
        // A repeated id keeps its last score, as a per-voxel array written in order would.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] < count_ && i < scores.size()) score_[place(ids[i])] = scores[i];
    }
    bool has(std::size_t id) const { return id < count_ && ((bits_[id >> 6] >> (id & 63)) & 1) != 0; }
    // The state of voxel id; a voxel that is no weld voxel reads 0 and takes no other.
    unsigned char get(std::size_t id) const { return has(id) ? state_[place(id)] : 0; }
    void set(std::size_t id, unsigned char state) {
        if (has(id)) state_[place(id)] = state;
    }
    // The score of a weld voxel.
    float score(std::size_t id) const { return has(id) ? score_[place(id)] : 0.0f; }

private:
    std::size_t place(std::size_t id) const {
        const std::uint64_t below = bits_[id >> 6] & ((std::uint64_t{1} << (id & 63)) - 1);
        return before_[id >> 6] + static_cast<std::size_t>(__builtin_popcountll(below));
    }
    std::size_t count_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> before_;
    std::vector<unsigned char> state_;
    std::vector<float> score_;
};

}  // namespace

void findWeldRegions(const VoxelPart& part, WeldLines& weld) {
    const GridPlan& g = part.grid;
    // 1: a weld voxel not yet in a region, 2: in one.
    WeldVoxelStates mark(weld.ids, weld.scores, g.voxelCount());
    for (const unsigned int id : weld.ids) mark.set(id, 1);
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
            region.maxScore = std::max(region.maxScore, mark.score(id));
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
