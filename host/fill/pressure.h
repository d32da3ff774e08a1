// The injection pressure along the fill: the melt's Hele-Shaw pressure drop
// accumulated from each voxel to the one it was reached from.
#ifndef VELIDOR_HOST_FILL_PRESSURE_H
#define VELIDOR_HOST_FILL_PRESSURE_H

#include <vector>

#include "fill/fill_result.h"
#include "fill/materials.h"
#include "fill/pressure_result.h"
#include "grid/grid.h"
#include "thickness/thickness_result.h"

namespace velidor::host {

// Inputs:
//   grid, thickness  the part's voxels and their wall thickness, mm
//   fill             order, cost and flow resistance of the fill, its injection time and pull axis
//   resin            the melt
//   machineMPa       the machine's injection pressure
// Output: the pressure needed per voxel and at the gate, the short-shot and
// hesitation risks and the clamp force they call for; not computed without a fill.
// position, when given, holds per grid voxel its place in fill.order (fill.order.size()
// or more when unreached), which spares a whole-grid array of its own.
// threads: worker threads for the per-voxel passes (0: the cores there are); the result
// does not depend on them.
FillPressure computeFillPressure(const Grid& grid, const ThicknessResult& thickness, const FillResult& fill,
                                 const Resin& resin, double machineMPa,
                                 const std::vector<unsigned int>* position = nullptr, int threads = 0);

// Input: x in [0, 1). Output: the inverse of the error function at x.
double inverseErf(double x);

}  // namespace velidor::host

#endif
