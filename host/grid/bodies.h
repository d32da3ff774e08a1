// Separate bodies of a part (its connected pieces) and whether the fill reached them.
#ifndef VELIDOR_HOST_BODIES_H
#define VELIDOR_HOST_BODIES_H

#include <vector>

#include "grid/extent.h"
#include "grid/voxelize.h"

namespace velidor::host {

struct Body {
    long long voxels = 0;          // part voxels in the body
    long long voxelsReached = 0;   // of them, reached by the fill front
    Extent extent;                 // mm
};

// Inputs: part, reached (voxel ids the fill front reached, any order).
// Output: the face-connected pieces of the part's voxels, largest first
// (ties by lowest voxel id), each with the share of it the fill reached.
std::vector<Body> findBodies(const VoxelPart& part, const std::vector<unsigned int>& reached);

}  // namespace velidor::host

#endif
