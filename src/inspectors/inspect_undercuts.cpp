#include "inspectors/inspect_undercuts.h"

namespace velidor {

void inspectUndercuts(VelidorInteractiveSolver::MouldingInspectors&) {}

}  // namespace velidor
