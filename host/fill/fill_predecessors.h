// The voxel each voxel of the fill was reached from, which the pressure
// accumulates its drops along.
#ifndef VELIDOR_HOST_FILL_FILL_PREDECESSORS_H
#define VELIDOR_HOST_FILL_FILL_PREDECESSORS_H

#include <cstdint>
#include <vector>

#include "fill/fill_result.h"
#include "grid/grid_plan.h"

namespace velidor::host {

struct FillPredecessors {
    std::vector<std::uint32_t> from;    // per place in fill.order, the place it was reached from (its own at a gate)
    std::vector<std::uint8_t> squared;  // the step's squared length, voxel edges squared: 1 to 3, 0 at a gate
    std::vector<float> gathered;        // per place, the value the caller gave for its grid voxel (when it gave one)
};

// Inputs: grid, fill, position (per grid voxel its place in fill.order,
// fill.order.size() or more where unreached), worker threads. Output: per
// voxel of the fill, the face neighbour reached earlier with the least fill
// cost (the earlier of equal ones), else such a neighbour across an edge or a
// corner; a voxel without one (a gate) is its own. The grid is walked in row
// order, slabs of it on the threads; each voxel's answer depends on its
// neighbours only, so the threads do not change it. perVoxel, when given (per
// grid voxel), is gathered into the fill's order on the same walk, which reads
// it in row order rather than in the front's.
FillPredecessors findFillPredecessors(const GridPlan& grid, const FillResult& fill,
                                      const std::vector<std::uint32_t>& position, int threads,
                                      const std::vector<float>* perVoxel = nullptr);

}  // namespace velidor::host

#endif
