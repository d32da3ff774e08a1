// Knife-edge inspection: surface voxels whose gap along the face normal closes
// within the threshold.
#ifndef VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H
#define VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H

#include <cstdint>

#include "inspectors/moulding_inspectors.h"
#include "inspectors/sample_triangle.h"

namespace velidor {

// The march of one run, fixed by the threshold T and the voxel size.
struct KnifeEdgeSteps {
    std::int32_t stepCount;  // trunc(T / voxelSize) + 1
    double stepLength;       // T / stepCount
    std::int32_t maxSteps;   // max(stepCount, 2)
    double splitLength;      // 4 * voxelSize, handed to the triangle sampler
};

// Inputs: voxelSize, threshold. Output: steps. Returns false, leaving steps
// unset, when voxelSize is not above 0 (or NaN) or when T / voxelSize is not
// finite or its truncation + 1 does not fit a signed 32-bit integer.
bool knifeEdgeSteps(double voxelSize, double threshold, KnifeEdgeSteps& steps);

// Input: the inspector's grid. Output: the box outside which no sample point
// can pass the probe's grid test: the grid's box widened by a voxel and by the
// rounding of a centroid at coordinates of the grid's magnitude (a few units
// in the last place, so that a grid far from the origin does not widen it by
// many voxels).
SampleRegion knifeEdgeSampleRegion(const VelidorInteractiveSolver::MouldingInspectors& inspectors);

// Inputs: inspectors (mesh and grid), threshold (model units).
// Outputs: replaces knifeEdgeVoxels and knifeEdgeValues with the voxels of the
//   surface samples whose march along the face normal closes within the
//   threshold, in the order found, each once, with its gap width. Both are left
//   empty when knifeEdgeSteps refuses the voxel size and threshold.
// Throws std::bad_alloc: while probing, the previous results stay; while
// joining, both lists are left empty.
void inspectKnifeEdges(VelidorInteractiveSolver::MouldingInspectors& inspectors, double threshold);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H
