// Which columns of the grid along the projection axis the fill has covered.
#ifndef VELIDOR_STRIP_PROJECTION_MASK_H
#define VELIDOR_STRIP_PROJECTION_MASK_H

#include <cstdint>

#include "strip/zeroed_array.h"

namespace velidor {

struct ProjectionMask {
    int gridX = 0, gridY = 0, gridZ = 0;
    int axis = 0;
    int coveredCount = 0;
    int axisLength = 0;  // grid size along axis
    int cellCount = 0;   // voxelCount / axisLength; 0 for an empty grid
    ZeroedArray<std::uint8_t> covered;

    // Inputs: grid sizes (their product fits an int), axis 0..2.
    ProjectionMask(int gridX, int gridY, int gridZ, int axis);

    // Input: a voxel id inside the grid. Flags its column; counts it when new.
    void markCovered(std::int32_t id) noexcept {
        int cell;
        if (axis == 0) {
            cell = id / gridX;
        } else if (axis == 1) {
            const int gridXY = gridX * gridY;
            cell = id % gridX + gridX * (id / gridXY);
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
