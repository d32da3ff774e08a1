// Clicks on the drawn surface as gates: the drawing is coarser than the grid,
// so a click can lie a few voxels off the part; it moves to the nearest
// surface voxel of the part.
#ifndef VELIDOR_VIEWER_GATE_SNAP_H
#define VELIDOR_VIEWER_GATE_SNAP_H

#include <array>
#include <optional>

#include "grid/grid.h"

namespace velidor::viewer {

// Inputs: a point (mm), the part, reach (voxel edges searched around the
// point). Output: the centre (mm) of the surface voxel whose cube lies
// nearest to the point (the lowest id on a tie), or none within reach.
std::optional<std::array<double, 3>> nearestSurfaceVoxel(const std::array<double, 3>& point,
                                                         const host::VoxelPart& part, int reach);

}  // namespace velidor::viewer

#endif
