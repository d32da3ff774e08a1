/*
 * Marks the part voxels that can be met by moving straight in from outside the grid along x, y or
 * z. Each axis takes two passes: one records where every row of voxels meets the part from both
 * ends, the next compares those ends with the rows around them. The axes share one result, so a
 * voxel marked along one stays marked.
 */
#include "fill/gate_reach.h"

#include <algorithm>
#include <array>

namespace velidor::host {

std::vector<std::uint8_t> gateReachable(const VoxelPart& part) {
    const GridPlan& g = part.grid;
    std::vector<std::uint8_t> reach(g.voxelCount(), 0);
    if (reach.empty()) return reach;
    const long size[3] = {g.gridX, g.gridY, g.gridZ};
    // Steps in voxel id for one move along x, y and z: a grid of 4 by 3 by 2 has steps 1, 4 and
    // 12, so voxel (1, 2, 1) has id 1 + 8 + 12 = 21.
    const std::size_t stride[3] = {1, static_cast<std::size_t>(size[0]), static_cast<std::size_t>(size[0] * size[1])};
    std::vector<long> first, last;
    for (int axis = 0; axis < 3; ++axis) {
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        // The first and last part voxel of every row along the axis (size[axis] and -1 for an empty row).
        first.assign(static_cast<std::size_t>(size[a] * size[b]), size[axis]);
        last.assign(first.size(), -1);
        for (long j = 0; j < size[b]; ++j)
            for (long i = 0; i < size[a]; ++i) {
                const std::size_t row = static_cast<std::size_t>(i + size[a] * j);
                const std::size_t base = static_cast<std::size_t>(i) * stride[a] + static_cast<std::size_t>(j) * stride[b];
                for (long q = 0; q < size[axis]; ++q)
                    if (part.voxels[base + static_cast<std::size_t>(q) * stride[axis]] != kOutsideByte) {
                        first[row] = std::min(first[row], q);
                        last[row] = q;
                    }
            }
        // A row's end voxel is reached when the rows beside it hold no part beyond it either: a gate
        // needs room, not a gap one voxel wide.
        for (long j = 0; j < size[b]; ++j)
            for (long i = 0; i < size[a]; ++i) {
                const std::size_t row = static_cast<std::size_t>(i + size[a] * j);
                if (last[row] < 0) continue;
                long lowest = first[row], highest = last[row];
                for (long dj = -1; dj <= 1; ++dj)
                    for (long di = -1; di <= 1; ++di) {
                        const long ni = i + di, nj = j + dj;
                        // Rows past the grid's edge count as empty and block nothing.
                        if (ni < 0 || nj < 0 || ni >= size[a] || nj >= size[b]) continue;
                        const std::size_t beside = static_cast<std::size_t>(ni + size[a] * nj);
                        if (last[beside] < 0) continue;
                        lowest = std::min(lowest, first[beside]);
                        highest = std::max(highest, last[beside]);
                    }
                const std::size_t base = static_cast<std::size_t>(i) * stride[a] + static_cast<std::size_t>(j) * stride[b];
                // lowest starts at this row's own end and only moves down, so the test holds when
                // no row beside it starts earlier. With first at 5, a neighbour starting at 3
                // leaves the voxel unmarked, while one starting at 5 does not.
                if (first[row] <= lowest) reach[base + static_cast<std::size_t>(first[row]) * stride[axis]] = 1;
                if (last[row] >= highest) reach[base + static_cast<std::size_t>(last[row]) * stride[axis]] = 1;
            }
    }
    return reach;
}

}  // namespace velidor::host
