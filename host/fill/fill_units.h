// The fill in physical units: the solver's fill cost counts voxel edges, so
// halving the voxel doubles it; times the voxel edge it is a flow length in
// mm that two grids of one part agree on. The front's arrival in seconds
// takes the melt's volume flow as constant over the injection time.
#ifndef VELIDOR_HOST_FILL_FILL_UNITS_H
#define VELIDOR_HOST_FILL_FILL_UNITS_H

#include <cstddef>

#include "fill/fill_result.h"

namespace velidor::host {

// Input: a fill cost as the solver gives it, the voxel edge (mm). Output: the normalised fill cost, mm.
inline double fillCostMm(double cost, double voxelSize) { return cost * voxelSize; }

// Inputs: fill, the index k of a voxel in its order, the part's voxel count.
// Output: the time the front reaches it, s: the injection time times the
// share of the part's volume filled by then.
inline double fillTimeSeconds(const FillResult& fill, std::size_t k, long long partVoxels) {
    return partVoxels > 0 ? fill.injectionTime * static_cast<double>(k + 1) / static_cast<double>(partVoxels) : 0.0;
}

}  // namespace velidor::host

#endif
