// The host's voxel grid: sizes, placement in mm, and voxel ids both ways.
#ifndef VELIDOR_HOST_GRID_PLAN_H
#define VELIDOR_HOST_GRID_PLAN_H

#include <array>
#include <cstddef>

#include "read/part_frame.h"

namespace velidor::host {

// Ids follow the library's scheme, id = x + gridX * (y + gridY * z).
struct GridPlan {
    int gridX = 0, gridY = 0, gridZ = 0;
    double origin[3] = {0, 0, 0};  // minimum corner of voxel (0, 0, 0), mm
    double voxelSize = 0.0;        // mm
    PartFrame frame;               // the analysis frame the grid stands in; positions above are in it

    std::size_t voxelCount() const {
        return static_cast<std::size_t>(gridX) * static_cast<std::size_t>(gridY) * static_cast<std::size_t>(gridZ);
    }
    std::size_t layerSize() const { return static_cast<std::size_t>(gridX) * static_cast<std::size_t>(gridY); }
    int size(int axis) const { return axis == 0 ? gridX : axis == 1 ? gridY : gridZ; }

    // Input: voxel coordinates within the grid. Output: the voxel id.
    std::size_t id(std::size_t x, std::size_t y, std::size_t z) const {
        return x + static_cast<std::size_t>(gridX) * (y + static_cast<std::size_t>(gridY) * z);
    }
    // Input: a voxel id below voxelCount(). Output: its x, y, z.
    std::array<std::size_t, 3> coordinates(std::size_t id) const {
        const std::size_t gx = static_cast<std::size_t>(gridX), gy = static_cast<std::size_t>(gridY);
        return {id % gx, (id / gx) % gy, id / (gx * gy)};
    }
    // Input: a voxel id. Output: the centre of the voxel, mm.
    std::array<double, 3> centre(std::size_t id) const {
        const std::array<std::size_t, 3> c = coordinates(id);
        return {origin[0] + (static_cast<double>(c[0]) + 0.5) * voxelSize,
                origin[1] + (static_cast<double>(c[1]) + 0.5) * voxelSize,
                origin[2] + (static_cast<double>(c[2]) + 0.5) * voxelSize};
    }
};

}  // namespace velidor::host

#endif
