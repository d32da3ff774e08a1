// The grid room: the part voxelized on its grid plan, voxel ids and extents, separate bodies.
#ifndef VELIDOR_HOST_GRID_GRID_H
#define VELIDOR_HOST_GRID_GRID_H

#include <array>
#include <vector>

#include "grid/bodies.h"
#include "grid/extent.h"
#include "grid/grid_plan.h"
#include "grid/voxel_list.h"
#include "grid/voxel_regions.h"
#include "grid/voxelize.h"

namespace velidor::host {

// What voxelizing hands on.
struct Grid {
    VoxelPart part;
    double voxelVolume = 0.0;               // mm^3 of the part voxels
    std::array<double, 3> projectedArea{};  // mm^2 along x, y, z
    double memoryEstimateBytes = 0.0;       // what the grid plan expects the whole run to need
    // The part's face-connected pieces, found by the first fill (voxelsReached 0
    // here); empty until then. They do not change with the gates.
    std::vector<Body> bodies;
};

}  // namespace velidor::host

#endif
