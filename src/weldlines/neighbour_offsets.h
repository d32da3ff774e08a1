// The weld-line finder's stencil: the grid's 3 x 3 x 3 offsets without the zeros.
#ifndef VELIDOR_WELDLINES_NEIGHBOUR_OFFSETS_H
#define VELIDOR_WELDLINES_NEIGHBOUR_OFFSETS_H

#include <cstdint>

namespace velidor {

// Inputs: gridX, gridXY (= gridX * gridY).
// Outputs: offsets[0..count-1] = dz * gridXY + dy * gridX + dx for dz, dy, dx
// each running -1, 0, +1 (dz outermost), skipping every offset that is 0.
// Returns count: 26, or fewer when the construction meets 0 more than once (a
// grid 1 voxel wide along x). Offsets repeat in grids 2 voxels wide along x or
// y; the list keeps them as built. Slots from count on are set to 0.
int buildNeighbourOffsets(std::int64_t gridX, std::int64_t gridXY, std::int64_t (&offsets)[26]);

}  // namespace velidor

#endif  // VELIDOR_WELDLINES_NEIGHBOUR_OFFSETS_H
