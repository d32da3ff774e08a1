// Exported getters of the per-axis low-draft triangles, measures and shares.
#include "VelidorInteractiveSolver.h"
#include "frame/result_shapes.h"

namespace VelidorInteractiveSolver {

int GetLowDraftAngleCount(MouldingInspectors* inspectors, int axis) {
    if (inspectors == nullptr) return 0;
    const auto* list = velidor::listOfAxis(inspectors->lowDraftTriangles, axis);
    return list == nullptr ? 0 : velidor::countOf(*list);
}

void GetLowDraftAngleTriIds(MouldingInspectors* inspectors, int axis, unsigned int* ids) {
    if (inspectors == nullptr) return;
    const auto* list = velidor::listOfAxis(inspectors->lowDraftTriangles, axis);
    if (list != nullptr) velidor::fillIndices(*list, ids);
}

void GetLowDraftAngleAngles(MouldingInspectors* inspectors, int axis, float* values) {
    if (inspectors == nullptr) return;
    const auto* list = velidor::listOfAxis(inspectors->lowDraftTriangles, axis);
    if (list != nullptr) velidor::fillFloats(inspectors->lowDraftAngles[axis], velidor::addressableSize(*list), values);
}

double GetLowDraftAnglePrecentage(MouldingInspectors* inspectors, int axis) {
    if (inspectors == nullptr || axis < 0 || axis > 2) return 0.0;
    return inspectors->lowDraftPercentages[axis];
}

}  // namespace VelidorInteractiveSolver
