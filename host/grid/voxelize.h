// From a part mesh to the dense voxel grid the library reads.
#ifndef VELIDOR_TOOLS_VELIDOR_VOXELIZE_H
#define VELIDOR_TOOLS_VELIDOR_VOXELIZE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "grid/grid_plan.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Voxel bytes handed to the library.
constexpr unsigned char kOutsideByte = 0;
constexpr unsigned char kSurfaceByte = 240;   // part voxel with a face neighbour outside
constexpr unsigned char kInteriorByte = 255;

// Empty voxels kept on every side of the part.
constexpr int kGridMargin = 2;

// Inputs:
//   lo, hi        the part's bounding box, mm
//   voxelSize     requested edge length, mm; 0 picks the smallest size whose grid stays within voxelBudget
//   voxelBudget   grid voxels allowed for the automatic size
//   memoryBudget  bytes the run may use
//   triangles     the mesh's triangles, for the memory the run needs (runMemoryBytes)
// Output: the grid, with kGridMargin empty voxels on every side of the box.
// Throws InputError (naming `path`) when the run would exceed memoryBudget or
// the grid the 32-bit voxel ids, before anything is allocated.
GridPlan planGrid(const std::string& path, const double lo[3], const double hi[3], double voxelSize,
                  double voxelBudget, double memoryBudget, double triangles = 0.0, int workers = 2);

struct VoxelPart {
    GridPlan grid;
    std::vector<unsigned char> voxels;  // kOutsideByte / kSurfaceByte / kInteriorByte, id = x + gridX * (y + gridY * z)
    std::vector<float> depth;           // distance from a part voxel's centre to the surface, mm; 0 outside
                                        // (with nearestTriangle emptied once the wall thickness is measured)
    std::vector<std::int32_t> nearestTriangle;  // per voxel, the closest triangle of part voxels within 1.5 voxels of
                                                // the surface, -1 elsewhere; empty when inside came from ray votes
    int partVoxelCount = 0;
    double partVolume = 0.0;            // mm^3, from the signed distance at every voxel centre (ray votes: the voxel count)
    bool votedInside = false;           // inside decided by ray votes (open mesh), not by the distance field
};

// Inputs: mesh (either winding), grid, closed (the mesh has no open edge),
// oriented (its triangles agree on their winding).
// Output: the voxelized part. A voxel of a closed mesh is part exactly when
// its centre is inside (scan lines along x: a winding number other than zero, so
// overlapping shells join; odd parity when not oriented), its depth and closest
// triangle come from the triangles themselves. An open mesh is decided voxel by
// voxel by the majority of three axis ray parities, which tolerates holes, and
// its depth comes from a distance transform of that mask. threads: workers
// (0: the cores the process may use, at most 8).
VoxelPart voxelize(const PartMesh& mesh, const GridPlan& grid, bool closed, Progress& progress, int threads = 0,
                   bool oriented = true);

// Input/Output: voxels with part voxels non-zero; part voxels become kSurfaceByte
// or kInteriorByte, voxels on the grid border are cleared. threads as voxelize's.
void classifySurface(std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ, int threads = 0);

}  // namespace velidor::host

#endif
