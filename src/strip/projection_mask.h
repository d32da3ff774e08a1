// Which columns of the grid along the projection axis the fill has covered.
#ifndef VELIDOR_STRIP_PROJECTION_MASK_H
#define VELIDOR_STRIP_PROJECTION_MASK_H

#include <cstdint>

#include "geometry/voxel_grid.h"
#include "strip/zeroed_array.h"

namespace velidor {

struct ProjectionMask {
    VoxelGrid grid;
    int axis = 0;
    int coveredCount = 0;
    int axisLength = 0;  // grid size along axis
    int cellCount = 0;   // voxelCount / axisLength; 0 for an empty grid
    ZeroedArray<std::uint8_t> covered;

    // Inputs: the grid, axis 0..2.
    ProjectionMask(const VoxelGrid& grid, int axis);

    // Input: a voxel id inside the grid. Flags its column; counts it when new.
    void markCovered(std::int32_t id) noexcept {
        int cell;
        if (axis == 0) {
            cell = id / grid.gridX;
        } else if (axis == 1) {
            cell = id % grid.gridX + grid.gridX * (id / grid.gridXY);
        } else {
            cell = id % cellCount;
        }
        if (covered[static_cast<std::size_t>(cell)] == 0) {
            covered[static_cast<std::size_t>(cell)] = 1;
            ++coveredCount;
        }
    }
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_PROJECTION_MASK_H
