// Exported inspections: enter through the inspector's discipline, then hand
// over to the inspection.
#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "inspectors/inspect_draft_angle.h"
#include "inspectors/inspect_knife_edges.h"
#include "inspectors/inspect_thickness.h"
#include "inspectors/inspect_undercuts.h"

namespace VelidorInteractiveSolver {

using velidor::InspectorEntry;

// Runs the four inspections on an inspector handle. Each one receives the inspector by reference
// and returns nothing to the host, so results are picked up afterwards through the getters, and a
// null handle makes the call a silent no-op.
void InspectThickness(MouldingInspectors* inspectors, float* thickness, float farTooThinLimit, float tooThinLimit,
                      float farTooThickLimit, float tooThickLimit, float extremeThinLimit, float extremeThickLimit,
                      float nominalThickness, float variationTolerance, bool skipCode240) {
    // The initialisers are matched by position and are all floats, so a swapped pair would still
    // compile. Keep this order in step with the fields of ThicknessLimits.
    const velidor::ThicknessLimits limits{farTooThinLimit,  tooThinLimit,      farTooThickLimit, tooThickLimit,
                                          extremeThinLimit, extremeThickLimit, nominalThickness, variationTolerance};
    // Capturing by reference is sound because call runs the body before it returns.
    InspectorEntry::call(inspectors, [&](MouldingInspectors& m) {
        // Without a thickness array the inspection is not started, so the inspector keeps whatever
        // it held before.
        if (thickness != nullptr) velidor::inspectThickness(m, thickness, limits, skipCode240);
    });
}

void InspectDraftAngle(MouldingInspectors* inspectors, double thresholdDegrees) {
    InspectorEntry::call(
        inspectors, [thresholdDegrees](MouldingInspectors& m) { velidor::inspectDraftAngle(m, thresholdDegrees); });
}

void InspectUndercuts(MouldingInspectors* inspectors) {
    InspectorEntry::call(inspectors, [](MouldingInspectors& m) { velidor::inspectUndercuts(m); });
}

void InspectKnifeEdges(MouldingInspectors* inspectors, double threshold) {
    InspectorEntry::call(inspectors, [threshold](MouldingInspectors& m) { velidor::inspectKnifeEdges(m, threshold); });
}

}  // namespace VelidorInteractiveSolver
