// Exported getters of the per-axis low-draft triangles, measures and shares.
#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "frame/result_shapes.h"

namespace VelidorInteractiveSolver {

using velidor::InspectorEntry;

// Hands the draft results of one axis to the host through buffers the host owns. The host reads
// the count first, sizes its arrays from it, then has ids and angles filled, both bounded by that
// count. An axis outside 0..2 is treated like a null handle: 0 comes back, or the buffer stays
// untouched.
int GetLowDraftAngleCount(MouldingInspectors* inspectors, int axis) {
    return InspectorEntry::call(inspectors, 0, [axis](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.lowDraftTriangles, axis);
        return list == nullptr ? 0 : velidor::countOf(*list);
    });
}

void GetLowDraftAngleTriIds(MouldingInspectors* inspectors, int axis, unsigned int* ids) {
    InspectorEntry::call(inspectors, [axis, ids](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.lowDraftTriangles, axis);
        if (list != nullptr) velidor::fillIndices(*list, ids);
    });
}

void GetLowDraftAngleAngles(MouldingInspectors* inspectors, int axis, float* values) {
    InspectorEntry::call(inspectors, [axis, values](MouldingInspectors& m) {
        const auto* list = velidor::listOfAxis(m.lowDraftTriangles, axis);
        // The bound comes from the triangle list, so the write cannot pass the count the host was
        // given. The non-null list also proves that axis is a valid index here.
        if (list != nullptr) velidor::fillFloats(m.lowDraftAngles[axis], velidor::addressableSize(*list), values);
    });
}

double GetLowDraftAnglePrecentage(MouldingInspectors* inspectors, int axis) {
    return InspectorEntry::call(inspectors, 0.0, [axis](MouldingInspectors& m) {
        // The axis is tested before the read because this is plain array indexing, without
        // listOfAxis to guard it.
        return axis < 0 || axis > 2 ? 0.0 : m.lowDraftPercentages[axis];
    });
}

}  // namespace VelidorInteractiveSolver
