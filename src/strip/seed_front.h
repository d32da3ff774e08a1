// Seeding the fill front: from the caller's gates, or by the fallback search
// when no gate names a part voxel.
#ifndef VELIDOR_STRIP_SEED_FRONT_H
#define VELIDOR_STRIP_SEED_FRONT_H

#include "strip/voxel_mesh_strip.h"

namespace velidor {

// Input: strip, id of a part voxel. Evaluates it, queues it and gives it
// fillDistance 1, as every seed of the front.
void seedVoxel(VoxelMeshStrip& strip, std::int32_t id);

// Inputs: gates as (x, y, z) triplets, gateValueCount values (null or <= 0:
// none). Empties the front and seeds every triplet whose id (32-bit wrapping
// arithmetic) names a part voxel of the grid, in order; a trailing partial
// triplet is ignored.
void seedGates(VoxelMeshStrip& strip, const unsigned int* gates, int gateValueCount);

// Seeds the front from the line along projectionAxis through the grid centre
// or, when that misses the part, from the parallel line through the part voxel
// of the middle plane nearest to it. Each walk starts at axis coordinate 1 and
// seeds the first part voxel met, then every following part voxel up to the next
// one above 240, stopping early once the front holds more than half of
// referenceThickness nodes. Leaves the front empty when the part is not found.
void seedFallback(VoxelMeshStrip& strip);

}  // namespace velidor

#endif  // VELIDOR_STRIP_SEED_FRONT_H
