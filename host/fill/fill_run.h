// The fill and the weld lines of an analysed part, run again for new gates,
// pull axis, material or injection time without reading the part again.
#ifndef VELIDOR_HOST_FILL_RUN_H
#define VELIDOR_HOST_FILL_RUN_H

#include "run/analyse.h"

namespace velidor::host {

// Inputs:
//   results   a part already read, voxelized and measured (part, thickness, nominalThickness)
//   options   gates (mm), pullAxis, material and injectionTime of the fill
// Output: results' fill and weld-line fields replaced (material, gates,
// segments, fill order and cost, weld ids, scores and regions). Throws
// InputError for an unknown material.
void runFillAndWeldLines(Results& results, const Options& options, Progress& progress);

}  // namespace velidor::host

#endif
