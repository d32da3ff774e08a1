// Gates of the fill: the user's points snapped to the part, or the solver's own.
#ifndef VELIDOR_HOST_GATES_H
#define VELIDOR_HOST_GATES_H

#include <array>
#include <vector>

#include "grid/voxelize.h"

namespace velidor::host {

// A gate farther than this from every part voxel (in voxel edges) is refused.
constexpr double kGateReachVoxels = 2.0;

// Inputs:
//   gates   positions in mm as the user gave them, in the file's frame
//   part    the voxelized part
// Output: per distinct gate the x, y, z of the part voxel nearest to it (the
// first such voxel by id on a tie), in the order given; gates that land on
// the same voxel are kept once. Throws InputError naming the gate and the
// nearest point of the part when a gate lies more than kGateReachVoxels
// voxel edges from the part.
std::vector<std::array<unsigned int, 3>> snapGates(const std::vector<std::array<double, 3>>& gates,
                                                   const VoxelPart& part);

}  // namespace velidor::host

#endif
