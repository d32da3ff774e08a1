// Exported getters of the knife-edge voxels and their gap widths.
#include "VelidorInteractiveSolver.h"
#include "frame/voxel_list_getters.h"

namespace VelidorInteractiveSolver {

VELIDOR_VOXEL_LIST_GETTERS(GetKnifeEdgesCount, GetKnifeEdges, GetKnifeEdgeIDs, knifeEdgeVoxels)

void GetKnifeEdgeValues(MouldingInspectors* inspectors, float* values) {
    if (inspectors == nullptr) return;
    velidor::fillFloats(inspectors->knifeEdgeValues, velidor::addressableSize(inspectors->knifeEdgeVoxels), values);
}

}  // namespace VelidorInteractiveSolver
