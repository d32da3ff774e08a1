// The fill, the weld lines and the estimates of an analysed part, run again
// for new gates, pull axis, material or injection time without reading the
// part again.
#ifndef VELIDOR_HOST_RUN_REFILL_H
#define VELIDOR_HOST_RUN_REFILL_H

#include "base/options.h"
#include "base/progress.h"
#include "report/results.h"

namespace velidor::host {

// Inputs:
//   results   a part already read, voxelized and measured (grid, thickness)
//   options   gates (mm), pullAxis, material and injectionTime of the fill
// Output: results' fill, weld lines and estimates replaced. Throws InputError
// for an unknown material or a gate off the part.
void runFillAndWeldLines(Results& results, const Options& options, Progress& progress);

}  // namespace velidor::host

#endif
