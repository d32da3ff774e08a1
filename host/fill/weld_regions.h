// The solver's raw weld voxels grouped into connected regions.
#ifndef VELIDOR_HOST_WELD_REGIONS_H
#define VELIDOR_HOST_WELD_REGIONS_H

#include "fill/fill_result.h"
#include "grid/voxelize.h"

namespace velidor::host {

// Inputs: part. Input/Output: weld with ids and scores; weld.regions becomes the
// 26-connected regions of those voxels, largest first.
void findWeldRegions(const VoxelPart& part, WeldLines& weld);

}  // namespace velidor::host

#endif
