// Draft-angle inspection: low-draft triangles per pull axis.
#ifndef VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H
#define VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: inspectors (mesh normals and area values), thresholdDegrees.
// Outputs: draftThresholdDegrees and draftSineLimit = sin(T * 3.1415926 / 180
// * 0.99); for each axis a, the triangles whose |normal component a| lies
// strictly below that limit, in ascending order, with that component as their
// measure, and the percentage of totalArea they cover (NaN for an empty mesh).
// Replaces all three axes' results. Throws std::bad_alloc while a list grows,
// leaving every list empty and every percentage 0.
void inspectDraftAngle(VelidorInteractiveSolver::MouldingInspectors& inspectors, double thresholdDegrees);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_DRAFT_ANGLE_H
