#include "inspectors/inspect_knife_edges.h"

namespace velidor {

void inspectKnifeEdges(VelidorInteractiveSolver::MouldingInspectors&, double) {}

}  // namespace velidor
