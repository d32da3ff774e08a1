// Where a gate can be cut: surface voxels a gate reaches from outside the
// part in a straight line along one of the grid's axes (along the pull axis
// through the mould's open side, or across the parting side), so never inside
// a hole or a closed pocket.
#ifndef VELIDOR_HOST_FILL_GATE_REACH_H
#define VELIDOR_HOST_FILL_GATE_REACH_H

#include <cstdint>
#include <vector>

#include "grid/voxelize.h"

namespace velidor::host {

// Input: part. Output: per grid voxel, 1 for the part voxels that are the
// first met along a row of the grid from either end in x, y or z, where the
// eight rows beside it meet none before it either; 0 else.
std::vector<std::uint8_t> gateReachable(const VoxelPart& part);

}  // namespace velidor::host

#endif
