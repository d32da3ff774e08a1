// A named set of voxels found by one analysis, with its box.
#ifndef VELIDOR_HOST_GRID_VOXEL_LIST_H
#define VELIDOR_HOST_GRID_VOXEL_LIST_H

#include <string>
#include <vector>

#include "grid/extent.h"

namespace velidor::host {

struct VoxelList {
    std::string name;
    std::vector<unsigned int> ids;
    Extent extent;
};

}  // namespace velidor::host

#endif
