// Undercut inspection: undercut voxels and multi-exit row share per pull axis.
#ifndef VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H
#define VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: inspectors (voxel grid).
// Outputs: replaces the undercut lists and percentages of all three axes.
// Not built yet: leaves the results as they are.
void inspectUndercuts(VelidorInteractiveSolver::MouldingInspectors& inspectors);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_UNDERCUTS_H
