// Exported inspections: check the handle, then hand over to the inspection.
// std::bad_alloc reaches the host; the handle stays valid.
#include "VelidorInteractiveSolver.h"
#include "inspectors/inspect_draft_angle.h"
#include "inspectors/inspect_knife_edges.h"
#include "inspectors/inspect_thickness.h"
#include "inspectors/inspect_undercuts.h"

namespace VelidorInteractiveSolver {

void InspectThickness(MouldingInspectors* inspectors, float* thickness, float farTooThinLimit, float tooThinLimit,
                      float farTooThickLimit, float tooThickLimit, float extremeThinLimit,
                      float extremeThickLimit, float nominalThickness, float variationTolerance,
                      bool skipCode240) {
    if (inspectors == nullptr || thickness == nullptr) return;
    const velidor::ThicknessLimits limits{farTooThinLimit, tooThinLimit,      farTooThickLimit, tooThickLimit,
                                          extremeThinLimit, extremeThickLimit, nominalThickness, variationTolerance};
    velidor::inspectThickness(*inspectors, thickness, limits, skipCode240);
}

void InspectDraftAngle(MouldingInspectors* inspectors, double thresholdDegrees) {
    if (inspectors == nullptr) return;
    velidor::inspectDraftAngle(*inspectors, thresholdDegrees);
}

void InspectUndercuts(MouldingInspectors* inspectors) {
    if (inspectors == nullptr) return;
    velidor::inspectUndercuts(*inspectors);
}

void InspectKnifeEdges(MouldingInspectors* inspectors, double threshold) {
    if (inspectors == nullptr) return;
    velidor::inspectKnifeEdges(*inspectors, threshold);
}

}  // namespace VelidorInteractiveSolver
