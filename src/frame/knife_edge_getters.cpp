// Exported getters of the knife-edge voxels and their gap widths.
#include "VelidorInteractiveSolver.h"
#include "frame/voxel_list_getters.h"

namespace VelidorInteractiveSolver {

// Gives the host the knife-edge voxels as a count, as x, y, z triplets or as raw ids, plus one
// value per voxel.
int GetKnifeEdgesCount(MouldingInspectors* inspectors) {
    return velidor::countVoxels(inspectors, &MouldingInspectors::knifeEdgeVoxels);
}
void GetKnifeEdges(MouldingInspectors* inspectors, unsigned int* xyz) {
    velidor::fillVoxels(inspectors, &MouldingInspectors::knifeEdgeVoxels, xyz);
}
std::vector<unsigned int> GetKnifeEdgeIDs(MouldingInspectors* inspectors) {
    return velidor::copyVoxels(inspectors, &MouldingInspectors::knifeEdgeVoxels);
}

void GetKnifeEdgeValues(MouldingInspectors* inspectors, float* values) {
    velidor::InspectorEntry::call(inspectors, [values](MouldingInspectors& m) {
        // Bounded by the voxel list, so a buffer sized from GetKnifeEdgesCount is enough; a null
        // buffer is skipped inside fillFloats.
        velidor::fillFloats(m.knifeEdgeValues, velidor::addressableSize(m.knifeEdgeVoxels), values);
    });
}

}  // namespace VelidorInteractiveSolver
