// The library's fill solver and weld-line finder on a voxelized, measured part.
#ifndef VELIDOR_HOST_FILL_FILL_RUN_H
#define VELIDOR_HOST_FILL_FILL_RUN_H

#include "base/options.h"
#include "base/progress.h"
#include "fill/fill_result.h"
#include "fill/materials.h"
#include "grid/grid.h"
#include "thickness/thickness_result.h"

namespace velidor::host {

// Inputs:
//   grid       the part's voxels (handed to the library, whose pointers are not const)
//   thickness  per-voxel wall thickness and the nominal wall, mm
//   options    gates (mm), pullAxis and injectionTime
//   resin      the melt
// Output: fill's material, gates, strip, order, cost and resistance set; a
// solver that returns nothing leaves built false and warns. Throws InputError
// for a gate off the part. Shows progress by the time the solver is expected
// to take for the part's voxels, and records the solver's own time.
void runFill(Grid& grid, ThicknessResult& thickness, const Options& options, const Resin& resin, FillResult& fill,
             Progress& progress);

// Inputs: grid, fill (order and cost), the nominal wall (mm). Output: the
// solver's weld voxels, scores and regions, and the weld and meld lines where
// the fronts meet; empty without a fill. solverSeconds, when given, gets the
// library's own share. position, when given, holds per grid voxel its place in
// fill.order and fill.order.size() where unreached (fillPositions), and is used as it is.
// Without meetingLines the weld and meld lines are left to the caller (findMeetingLines).
// progress, when given, shows the solver's part by the time it is expected to
// take; nothing else may report to it meanwhile.
WeldLines runWeldLines(Grid& grid, FillResult& fill, double wallMm, double* solverSeconds = nullptr,
                       const std::vector<unsigned int>* position = nullptr, bool meetingLines = true,
                       Progress* progress = nullptr);

// Output: per grid voxel its place in fill.order, fill.order.size() where the
// fill did not reach: the index the weld lines, the pressure and the air traps
// share.
std::vector<unsigned int> fillPositions(const GridPlan& grid, const FillResult& fill);

}  // namespace velidor::host

#endif
