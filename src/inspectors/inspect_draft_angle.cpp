#include "inspectors/inspect_draft_angle.h"

namespace velidor {

void inspectDraftAngle(VelidorInteractiveSolver::MouldingInspectors&, double) {}

}  // namespace velidor
