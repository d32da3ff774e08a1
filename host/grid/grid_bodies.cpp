/*
 * Reports how much of each body a fill reached, keeping the bodies in the grid after the first
 * call. A single body needs no further flood fill: the length of reached is its count, which
 * requires distinct ids of part voxels.
 */
#include "grid/grid_bodies.h"

namespace velidor::host {

std::vector<Body> bodiesReached(Grid& grid, const std::vector<unsigned int>& reached) {
    if (grid.bodies.size() == 1) {
        std::vector<Body> bodies = grid.bodies;
        bodies.front().voxelsReached = static_cast<long long>(reached.size());
        return bodies;
    }
    std::vector<Body> bodies = findBodies(grid.part, reached);
    if (grid.bodies.empty()) {
        grid.bodies = bodies;
        // Reached counts belong to one fill, so the kept copy drops them.
        for (Body& b : grid.bodies) b.voxelsReached = 0;
    }
    return bodies;
}

}  // namespace velidor::host
