// The separate bodies of a grid's part, found once per grid and reused by every fill.
#ifndef VELIDOR_HOST_GRID_GRID_BODIES_H
#define VELIDOR_HOST_GRID_GRID_BODIES_H

#include <vector>

#include "grid/grid.h"

namespace velidor::host {

// Inputs: grid (its part; bodies, found here when empty), reached (distinct
// part voxel ids the fill front reached). Output: findBodies(grid.part, reached).
// A part of one body needs no walk over the grid after the first call: every
// reached voxel lies in it.
std::vector<Body> bodiesReached(Grid& grid, const std::vector<unsigned int>& reached);

}  // namespace velidor::host

#endif
