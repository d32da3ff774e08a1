// Exported getters of the per-axis undercut voxels and percentages.
#include "VelidorInteractiveSolver.h"
#include "frame/result_shapes.h"

namespace VelidorInteractiveSolver {

int GetUndercutsCount(MouldingInspectors* inspectors, int axis) {
    if (inspectors == nullptr) return 0;
    const auto* list = velidor::listOfAxis(inspectors->undercutVoxels, axis);
    return list == nullptr ? 0 : velidor::countOf(*list);
}

void GetUndercuts(MouldingInspectors* inspectors, int axis, unsigned int* xyz) {
    if (inspectors == nullptr) return;
    const auto* list = velidor::listOfAxis(inspectors->undercutVoxels, axis);
    if (list != nullptr) velidor::fillTriplets(*list, *inspectors, xyz);
}

std::vector<unsigned int> GetUndercutVoxelIDs(MouldingInspectors* inspectors, int axis) {
    if (inspectors == nullptr) return {};
    const auto* list = velidor::listOfAxis(inspectors->undercutVoxels, axis);
    return list == nullptr ? std::vector<unsigned int>() : velidor::copyIds(*list);
}

void GetUndercutPrecentage(MouldingInspectors* inspectors, double* percentages) {
    if (inspectors == nullptr || percentages == nullptr) return;
    for (int axis = 0; axis < 3; ++axis) percentages[axis] = inspectors->undercutPercentages[axis];
}

}  // namespace VelidorInteractiveSolver
