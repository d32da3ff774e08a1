// The library's moulding inspections on a voxelized, measured part: thickness
// classes, draft and undercuts per pull axis, and knife edges.
#ifndef VELIDOR_HOST_INSPECT_MOULDING_INSPECTIONS_H
#define VELIDOR_HOST_INSPECT_MOULDING_INSPECTIONS_H

#include "base/options.h"
#include "base/progress.h"
#include "grid/grid.h"
#include "inspect/inspection_results.h"
#include "read/part_read.h"
#include "thickness/thickness_result.h"

namespace velidor::host {

// Inputs:
//   read       the part's mesh, mm (for draft; handed to the library, whose pointers are not const)
//   grid       the part's voxels (handed to the library, whose pointers are not const)
//   options    draftDegrees and knifeMm
// Input/Output:
//   thickness  values and nominal in; limits, examinedVoxels and the seven classes out
// Outputs: draft, undercuts and knives. Throws InputError when the library
// refuses the grid or mesh.
void runInspections(PartRead& read, Grid& grid, ThicknessResult& thickness, const Options& options, DraftResult& draft,
                    UndercutResult& undercuts, KnifeEdgeResult& knives, Progress& progress);

// Output: the width up to which knife edges are looked for, mm: options'
// knifeMm (the default when 0), at least kMinKnifeVoxels voxel edges; warns
// when it had to be raised.
double knifeThreshold(const Options& options, const GridPlan& grid, Progress& progress);

// As above with that width given (knifeThreshold), so that the warning comes
// first and the inspections warn of nothing: they may run beside the fill on
// another thread, reading grid, read and thickness.values only.
void runInspections(PartRead& read, Grid& grid, ThicknessResult& thickness, const Options& options,
                    double knifeThresholdMm, DraftResult& draft, UndercutResult& undercuts, KnifeEdgeResult& knives,
                    Progress& progress);

}  // namespace velidor::host

#endif
