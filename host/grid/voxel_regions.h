// Connected sets of marked voxels, as the findings group them.
#ifndef VELIDOR_HOST_GRID_VOXEL_REGIONS_H
#define VELIDOR_HOST_GRID_VOXEL_REGIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/grid_plan.h"

namespace velidor::host {

// Marks of 0, 1 or 2 per grid voxel in two bits each, a quarter of a byte per
// voxel: for whole-grid marks held beside other whole-grid arrays.
class VoxelMarks {
public:
    explicit VoxelMarks(std::size_t count) : size_(count), words_((count + 31) / 32, 0) {}
    std::size_t size() const { return size_; }
    unsigned get(std::size_t id) const { return static_cast<unsigned>(words_[id / 32] >> (2 * (id % 32))) & 3u; }
    void set(std::size_t id, unsigned mark) {
        std::uint64_t& w = words_[id / 32];
        const unsigned shift = static_cast<unsigned>(2 * (id % 32));
        w = (w & ~(std::uint64_t{3} << shift)) | (std::uint64_t{mark & 3u} << shift);
    }

private:
    std::size_t size_;
    std::vector<std::uint64_t> words_;
};

inline unsigned markOf(const std::vector<std::uint8_t>& mark, std::size_t id) { return mark[id]; }
inline void setMark(std::vector<std::uint8_t>& mark, std::size_t id, unsigned m) { mark[id] = static_cast<std::uint8_t>(m); }
inline unsigned markOf(const VoxelMarks& mark, std::size_t id) { return mark.get(id); }
inline void setMark(VoxelMarks& mark, std::size_t id, unsigned m) { mark.set(id, m); }

// Inputs: grid, mark (per grid voxel, 1 for a voxel to group: a byte array or
// VoxelMarks). Groups the marked voxels into 26-connected sets, in order of
// their lowest id, and calls visit(set) for each; mark becomes 2 where it was 1.
// Inputs: grid, a voxel id. Calls visit(n) for each of its 26 neighbours
// inside the grid, in z, y, x order.
template <typename Visit>
void forEachNeighbour26(const GridPlan& g, std::size_t id, Visit visit) {
    const std::array<std::size_t, 3> c = g.coordinates(id);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                const long x = static_cast<long>(c[0]) + dx, y = static_cast<long>(c[1]) + dy,
                           z = static_cast<long>(c[2]) + dz;
                if (x < 0 || y < 0 || z < 0 || x >= g.gridX || y >= g.gridY || z >= g.gridZ) continue;
                visit(g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(z)));
            }
}

template <typename Marks, typename Visit>
void forEachRegion(const GridPlan& g, Marks& mark, Visit visit) {
    std::vector<std::size_t> stack, region;
    for (std::size_t seed = 0; seed < mark.size(); ++seed) {
        if (markOf(mark, seed) != 1) continue;
        region.clear();
        setMark(mark, seed, 2);
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t id = stack.back();
            stack.pop_back();
            region.push_back(id);
            forEachNeighbour26(g, id, [&](std::size_t n) {
                if (markOf(mark, n) != 1) return;
                setMark(mark, n, 2);
                stack.push_back(n);
            });
        }
        visit(region);
    }
}

}  // namespace velidor::host

#endif
