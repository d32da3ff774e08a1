// The wall a moulder cools for: the thickest wall section, not the ball at a
// sharp corner or a junction.
#ifndef VELIDOR_HOST_ESTIMATES_COOLING_WALL_H
#define VELIDOR_HOST_ESTIMATES_COOLING_WALL_H

#include <array>
#include <cstddef>
#include <vector>

#include "grid/voxelize.h"

namespace velidor::host {

struct CoolingWall {
    double wallMm = 0.0;             // the thickest wall section
    std::array<double, 3> at{};      // a voxel at its middle, mm
    bool found = false;
};

// Inputs: part, thickness per grid voxel (mm), the nominal wall (mm).
// Output: the thickest wall section: the largest thickness t that the part
// holds all round a voxel at a wall's middle (its ball of diameter t, less a
// voxel, inside the part), over the ball of radius t about it (the
// least thickness of its part voxels). A wall of thickness t holds it along the
// wall; the ball a junction or a corner reads spans less than its own
// diameter, so the ball about its middle reaches the thinner walls beside it. Voxels and
// balls are sampled every quarter of the nominal wall, so the work does not
// grow with the grid's resolution.
// Inputs: part, thickness per grid voxel (mm), a voxel id, the ball's radius
// as a share of the voxel's thickness, a thickness the caller needs beaten.
// Output: the thickness the part holds about the voxel, the least over that
// ball (thickestWallSection takes the share 1); -1 when the voxel is outside
// or not at a wall's middle; at most `enough` as soon as the ball holds no more.
double heldThickness(const VoxelPart& part, const std::vector<float>& thickness, std::size_t id, double ballShare,
                     double enough);

CoolingWall thickestWallSection(const VoxelPart& part, const std::vector<float>& thickness, double nominalMm);

}  // namespace velidor::host

#endif
