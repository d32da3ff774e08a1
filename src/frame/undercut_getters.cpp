// Exported getters of the per-axis undercut voxels and percentages.
#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "frame/result_shapes.h"

namespace VelidorInteractiveSolver {

using velidor::InspectorEntry;

// Hands out the undercut voxels of one axis as a count, triplets or ids, and the percentages of
// all three axes in one call. The axis is checked by listOfAxis before a list is touched.
int GetUndercutsCount(MouldingInspectors* inspectors, int axis) {
    return InspectorEntry::call(inspectors, 0, [axis](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.undercutVoxels, axis);
        return list == nullptr ? 0 : velidor::countOf(*list);
    });
}

void GetUndercuts(MouldingInspectors* inspectors, int axis, unsigned int* xyz) {
    InspectorEntry::call(inspectors, [axis, xyz](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.undercutVoxels, axis);
        // The inspector is passed along because its grid strides are needed to turn ids into
        // coordinates; xyz must hold three entries per counted voxel.
        if (list != nullptr) velidor::fillTriplets(*list, m, xyz);
    });
}

std::vector<unsigned int> GetUndercutVoxelIDs(MouldingInspectors* inspectors, int axis) {
    return InspectorEntry::call(inspectors, std::vector<unsigned int>(), [axis](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.undercutVoxels, axis);
        // An axis outside 0..2 gives an empty vector, which looks the same as an axis without
        // undercuts.
        return list == nullptr ? std::vector<unsigned int>() : velidor::copyIds(*list);
    });
}

void GetUndercutPrecentage(MouldingInspectors* inspectors, double* percentages) {
    InspectorEntry::call(inspectors, [percentages](MouldingInspectors& m) {
        if (percentages == nullptr) return;
        // No axis is chosen here, so the buffer must have room for three doubles.
        for (int axis = 0; axis < 3; ++axis) percentages[axis] = m.undercutPercentages[axis];
    });
}

}  // namespace VelidorInteractiveSolver
