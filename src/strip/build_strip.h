// The whole strip build behind the exported BuildStrip.
#ifndef VELIDOR_STRIP_BUILD_STRIP_H
#define VELIDOR_STRIP_BUILD_STRIP_H

#include <memory>
#include <ostream>

#include "strip/voxel_mesh_strip.h"

namespace velidor {

// Inputs: BuildStrip's arguments (sizes unchecked), the stream of the
// freeze-off line. Output: the built strip, or null without printing when an
// input cannot be used: null voxels, thickness or material, an axis outside
// 0..2, a negative grid size or partVoxelCount, or a grid whose voxel count
// (or layer size) does not fit a signed 32-bit int. Throws std::bad_alloc.
std::unique_ptr<VoxelMeshStrip> buildStrip(unsigned char* voxels, double referenceThickness, double voxelSize,
                                           int gridX, int gridY, int gridZ, float* thickness, int partVoxelCount,
                                           const Material* material, double injectionTime, int projectionAxis,
                                           const unsigned int* gates, int gateValueCount, std::ostream& out);

}  // namespace velidor

#endif  // VELIDOR_STRIP_BUILD_STRIP_H
