// Wall-thickness inspection: sorts the examined part voxels into the severity
// chain, the extreme chain and the variation band by the host's thickness.
#ifndef VELIDOR_INSPECTORS_INSPECT_THICKNESS_H
#define VELIDOR_INSPECTORS_INSPECT_THICKNESS_H

#include "inspectors/moulding_inspectors.h"

namespace velidor {

struct ThicknessLimits {
    float farTooThin;
    float tooThin;
    float farTooThick;
    float tooThick;
    float extremeThin;
    float extremeThick;
    float nominal;
    float variationTolerance;
};

// Inputs: inspectors (grid), thickness (one float per voxel; only examined
// voxels are read), limits, skipCode240.
// Outputs: appends to the seven thickness lists of inspectors; earlier runs'
// entries stay in front. Throws std::bad_alloc with the lists keeping what was
// appended before.
void inspectThickness(VelidorInteractiveSolver::MouldingInspectors& inspectors, const float* thickness,
                      const ThicknessLimits& limits, bool skipCode240);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_INSPECT_THICKNESS_H
