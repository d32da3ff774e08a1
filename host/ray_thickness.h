// Wall thickness as a designer measures it: across the wall, along the
// inward normal, from surface to surface.
#ifndef VELIDOR_HOST_RAY_THICKNESS_H
#define VELIDOR_HOST_RAY_THICKNESS_H

#include <cstdint>
#include <functional>
#include <vector>

#include "part_mesh.h"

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
// voxel a ray runs along the inward normal (of its closest triangle) and
// crosses the wall: it ends where it leaves the part, or where it passes from
// one wall into another (past its depth peak the depth stops falling: a rib's
// root, a boss on a plate). Each voxel takes the shortest such crossing
// through it, so a solid block reads its full size at edges and corners, a
// plate its thickness and a rib its width. Surface voxels take the median of
// their surface neighbours, which settles edges and corners where the normal
// is ambiguous; voxels no ray crossed take their neighbours' value. Each ray
// crosses one wall, so the cost is about the part's voxels times a small
// constant whatever the walls' thickness.
std::vector<float> rayThickness(const std::vector<unsigned char>& voxels, const std::vector<float>& depth,
                                const std::vector<std::int32_t>& nearestTriangle, const PartMesh& mesh, int gridX, int gridY, int gridZ, double voxelSize, int threads,
                                const std::function<void(int)>& percent = {});

}  // namespace velidor::host

#endif
