// Distance from voxel centres to the mesh, and the closest triangle, for the part's voxels.
#ifndef VELIDOR_HOST_GRID_SURFACE_DISTANCE_H
#define VELIDOR_HOST_GRID_SURFACE_DISTANCE_H

#include <cstdint>
#include <vector>

#include "grid/grid_plan.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Inputs: mesh and its index-space vertices (indexSpaceVertices), grid,
// inside (1 where the centre is inside, 0 elsewhere; zero on the grid border),
// threads.
// Outputs, per grid voxel, index units:
//   distance  distance from the centre to the nearest triangle, for part voxels
//             and for the empty voxels with a part face neighbour; 0 elsewhere
//   closest   that triangle there, -1 elsewhere
// The voxels on the surface (either side) test every triangle that comes within
// a voxel; deeper ones, layer by layer, the closest triangles of their 26
// neighbours one layer out, which finds the nearest one but where the medial
// surface between two walls runs (there it may be off by rounding-level amounts).
void surfaceDistance(const PartMesh& mesh, const std::vector<double>& index, const GridPlan& grid,
                     const std::vector<unsigned char>& inside, int threads, std::vector<float>& distance,
                     std::vector<std::int32_t>& closest);

}  // namespace velidor::host

#endif
