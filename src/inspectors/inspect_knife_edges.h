// Knife-edge inspection: surface voxels whose gap along the face normal closes
// within the threshold.
#ifndef VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H
#define VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: inspectors (mesh and grid), threshold (model units).
// Outputs: replaces the knife-edge voxels and their widths.
// Not built yet: leaves the results as they are.
void inspectKnifeEdges(VelidorInteractiveSolver::MouldingInspectors& inspectors, double threshold);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_KNIFE_EDGES_H
