// Fills the estimates of an analysed part.
#ifndef VELIDOR_HOST_COMPUTE_ESTIMATES_H
#define VELIDOR_HOST_COMPUTE_ESTIMATES_H

#include <string>
#include <vector>

#include "estimates/estimate_records.h"
#include "fill/fill_result.h"
#include "fill/materials.h"
#include "grid/grid.h"
#include "read/part_read.h"
#include "thickness/thickness_result.h"

namespace velidor::host {

// What the estimates read of a run.
struct EstimateInputs {
    const PartRead& read;
    const Grid& grid;
    const ThicknessResult& thickness;
    const FillResult& fill;
    // Per grid voxel its place in fill.order (fill.order.size() or more when
    // unreached), when the caller has it; else the air traps make their own copy.
    const std::vector<unsigned int>* position = nullptr;
};

// Inputs: a whole run (part, thickness, fill), the material
// of its fill and the settings. Output: the estimates; air traps need the fill
// and are empty without one.
Estimates computeEstimates(const EstimateInputs& run, const Resin& resin, const EstimateSettings& settings);

// Inputs: a run with a fill. Output: the surface voxels whose fill cost is
// the highest among the reached surface voxels within two voxels of them,
// grouped into touching sets, one trap per set at its latest voxel; latest first.
std::vector<AirTrap> findAirTraps(const EstimateInputs& run);

}  // namespace velidor::host

#endif
