// The fill driver: runs the front from its seeds to the last voxel and cuts the
// flow path into strip segments.
#ifndef VELIDOR_STRIP_FILL_DRIVER_H
#define VELIDOR_STRIP_FILL_DRIVER_H

#include "strip/voxel_mesh_strip.h"

namespace velidor {

// Inputs: a freshly constructed strip with its material loaded, the caller's
// gates. Seeds the front (caller gates, else the fallback search), then takes
// voxels off it in order of fill cost until it is empty, recording the fill
// order and closing a segment whenever the front has advanced far enough.
// Outputs: strip.segments, strip.fillOrder and the per-voxel fill values.
void runBuild(VoxelMeshStrip& strip, const unsigned int* gates, int gateValueCount);

}  // namespace velidor

#endif  // VELIDOR_STRIP_FILL_DRIVER_H
