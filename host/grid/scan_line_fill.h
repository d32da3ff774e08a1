// Inside of a closed mesh, row by row: a voxel is part exactly when its centre is inside.
#ifndef VELIDOR_HOST_GRID_SCAN_LINE_FILL_H
#define VELIDOR_HOST_GRID_SCAN_LINE_FILL_H

#include <vector>

#include "grid/grid_plan.h"
#include "read/part_mesh.h"

namespace velidor::host {

// A voxel centre exactly on a face would count as inside on both a part's
// lower and upper faces (a cube gains a layer of voxels). Shifting the mesh by
// a small fraction of a voxel, more than a float's rounding at the largest
// grid, turns that into a half-open rule: centres on a face facing the lower
// side of an axis are inside, on a face facing its upper side outside.
constexpr double kTieShift = 1.0 / 256.0;

// Output: 3 doubles per vertex of `mesh` in index space, where voxel (i, j, k)
// has its centre at (i, j, k), shifted by kTieShift.
std::vector<double> indexSpaceVertices(const PartMesh& mesh, const GridPlan& grid);

struct ScanLineFill {
    bool overlapping = false;  // some centre lies inside two shells at once (winding above one)
};

// Inputs: mesh (closed), its vertices from indexSpaceVertices,
// grid, windingRule (true: inside where the winding number is not zero, which
// joins overlapping shells; false: odd crossing parity, for meshes whose
// triangles disagree on their winding), threads.
// Output: voxels (grid.voxelCount(), zero on entry) get 1 where the centre is inside.
// Each row of voxels along x gathers the crossings of its centre line with the
// triangles, whose edges and corners are shared by exactly one triangle of
// each side (a top-left rule on edge functions evaluated the same way from
// either triangle), so no crossing is lost or counted twice.
ScanLineFill fillByScanLines(const PartMesh& mesh, const std::vector<double>& index, const GridPlan& grid,
                             bool windingRule, int threads, std::vector<unsigned char>& voxels);

}  // namespace velidor::host

#endif
