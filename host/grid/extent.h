// Bounding boxes of findings, for the report and the maps.
#ifndef VELIDOR_HOST_EXTENT_H
#define VELIDOR_HOST_EXTENT_H

#include <vector>

#include "grid/grid_plan.h"

namespace velidor::host {

// Bounding box of a set of findings, mm.
struct Extent {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool empty = true;
};

// Input/Output: extent grown by the cube of half-edge `half` (mm) around p (mm).
void grow(Extent& extent, const double p[3], double half);

// Inputs: grid, voxel ids. Output: the box of those voxels, mm.
Extent voxelExtent(const GridPlan& grid, const std::vector<unsigned int>& ids);

// Inputs: grid, a voxel id. Output: the voxel's centre in out, mm.
void voxelCentre(const GridPlan& grid, unsigned int id, double out[3]);

// Inputs: grid, a voxel id. Output: the voxel's centre in the file's frame in out, mm.
void fileCentre(const GridPlan& grid, unsigned int id, double out[3]);

// Inputs: grid, a box in its analysis frame. Output: the box in the file's
// frame (of the eight corners, when the grid stands turned); empty stays empty.
Extent fileExtent(const GridPlan& grid, const Extent& extent);

}  // namespace velidor::host

#endif
