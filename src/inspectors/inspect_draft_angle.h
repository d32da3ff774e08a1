// Draft-angle inspection: low-draft triangles per pull axis.
#ifndef VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H
#define VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: inspectors (mesh normals and areas), thresholdDegrees.
// Outputs: replaces the low-draft lists, measures and percentages of all three
// axes. Not built yet: leaves the results as they are.
void inspectDraftAngle(VelidorInteractiveSolver::MouldingInspectors& inspectors, double thresholdDegrees);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H
