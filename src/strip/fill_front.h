// The fill front: evaluation of newly reached voxels and expansion from a voxel
// taken off the front.
#ifndef VELIDOR_STRIP_FILL_FRONT_H
#define VELIDOR_STRIP_FILL_FRONT_H

#include <cstdint>

#include "strip/voxel_mesh_strip.h"

namespace velidor {

// Euclidean lengths of the 5x5x5 offsets to three decimals, by dx² + dy² + dz².
extern const float kStencilDistance[13];

// Inputs: strip (thermal constants), temperature T, time t. Output: depth of the
// layer below T after the mould wall has cooled the melt for t; 0 when T is not
// above the mould temperature, NaN when t * diffusivity is negative.
double frozenSkin(const MeshToStrip& strip, double temperature, double time) noexcept;

// Inputs: referenceLength, open channel e. Output: the own resistance
// referenceLength / e as a float; 1e20 when e is not positive or the quotient
// is not a finite float, so the front stays ordered.
float ownResistance(double referenceLength, double openChannel) noexcept;

// Input: a part voxel id inside the grid. Sets its fillDistance, fillCost and
// flowResistance from the reached part voxels of its 5x5x5 block and marks it
// reached. Ids of the block outside the grid count as non-part voxels.
void evaluateVoxel(VoxelMeshStrip& strip, std::int32_t id) noexcept;

// Input: a voxel id inside the grid. Evaluates and queues each unreached part
// voxel of its 3x3x3 block, in scan order (dz, then dy, then dx).
void expandFrom(VoxelMeshStrip& strip, std::int32_t id);

}  // namespace velidor

#endif  // VELIDOR_STRIP_FILL_FRONT_H
