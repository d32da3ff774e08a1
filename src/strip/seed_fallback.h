// The gate search used when no caller gate names a part voxel.
#ifndef VELIDOR_STRIP_SEED_FALLBACK_H
#define VELIDOR_STRIP_SEED_FALLBACK_H

#include "strip/voxel_mesh_strip.h"

namespace velidor {

// Seeds the front from the line along projectionAxis through the grid centre
// or, when that misses the part, from the parallel line through the part voxel
// of the middle plane nearest to it. Each walk starts at axis coordinate 1 and
// seeds the first part voxel met, then every following part voxel up to the next
// one above 240, stopping early once the front holds more than half of
// referenceThickness nodes. Leaves the front empty when the part is not found.
void seedFallback(VoxelMeshStrip& strip);

}  // namespace velidor

#endif  // VELIDOR_STRIP_SEED_FALLBACK_H
