// Wall thickness by the inscribed-sphere definition.
#ifndef VELIDOR_TOOLS_VELIDOR_SPHERE_THICKNESS_H
#define VELIDOR_TOOLS_VELIDOR_SPHERE_THICKNESS_H

#include <vector>

namespace velidor::host {

// Inputs:
//   voxels     grid bytes, part voxels non-zero; none on the grid border
//   depth      per voxel, distance from its centre to the surface, mm
//   gridX, gridY, gridZ, voxelSize (mm)
//   threads    worker threads (at least 1)
// Output: per voxel, the diameter in mm of the largest ball centred on a part
// voxel, of radius that voxel's depth, that contains the voxel's centre,
// plus half a voxel because ball centres sit on average half a voxel off the
// wall's middle surface; 0 outside the part.
std::vector<float> sphereThickness(const std::vector<unsigned char>& voxels, const std::vector<float>& depth,
                                   int gridX, int gridY, int gridZ, double voxelSize, int threads);

}  // namespace velidor::host

#endif
