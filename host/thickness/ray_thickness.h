// Wall thickness as a designer measures it: across the wall, along the
// inward normal, from surface to surface.
#ifndef VELIDOR_HOST_RAY_THICKNESS_H
#define VELIDOR_HOST_RAY_THICKNESS_H

#include <cstdint>
#include <functional>
#include <vector>

#include "read/part_mesh.h"

namespace velidor::host {

// Inputs:
//   voxels     grid bytes, part voxels non-zero; none on the grid border
//   depth      per voxel, distance from its centre to the surface, mm (0 outside)
//   nearestTriangle  per voxel, the closest triangle of `mesh` (wound outward)
//              for surface voxels, or -1; empty: the depth field's gradient
//              gives the normals instead
//   gridX, gridY, gridZ, voxelSize (mm)
//   threads    worker threads (at least 1)
//   percent    called with 0..100 as the rays progress, from the calling thread only; may be empty
// Output: per voxel, thickness in mm; 0 outside the part. From every surface
// voxel a ray runs along the inward normal and crosses the wall: it ends where
// it leaves the part, or where the depth past its peak stops falling (it left
// the wall for a rib: the junction counts as its deepest ball). The crossing
// belongs to the voxels up to the wall's middle; a ray that runs level follows
// a face (a plate's end, a block's edge) and gives none. Each voxel takes the
// least crossing along its steepest ascent of the depth field, which never
// leads from a thicker wall into a thinner one; a voxel left without any takes
// the ball that fits there. A solid block so reads its full size at edges and
// corners, a plate its thickness, a rib its width. Each ray crosses one wall
// and the ascent is followed in order of falling depth, so the cost per voxel
// stays bounded whatever the walls' thickness. `depth` is taken over (move it
// in when it is not needed afterwards).
std::vector<float> rayThickness(const std::vector<unsigned char>& voxels, std::vector<float> depth,
                                const std::vector<std::int32_t>& nearestTriangle, const PartMesh& mesh, int gridX,
                                int gridY, int gridZ, double voxelSize, int threads,
                                const std::function<void(int)>& percent = {});

}  // namespace velidor::host

#endif
