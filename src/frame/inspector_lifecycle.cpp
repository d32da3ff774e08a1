// Exported creation and release of the inspector handle.
#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "inspectors/create_moulding_inspectors.h"

namespace VelidorInteractiveSolver {

// Creates the inspector handle that the inspections and getters work on, and deletes it again.
// Ownership passes to the host when create releases the owner returned by the body, so each handle
// needs exactly one ReleaseMouldingInspectors call and must not be used after it.
MouldingInspectors* InitMouldingInspectors(int* const gridSize, std::vector<unsigned char>& voxels,
                                           double* const gridOrigin, double voxelSize, int triangleCount,
                                           int vertexCount, int* triangleVertexIds, double* vertexCoords) {
    return velidor::InspectorEntry::create([&] {
        return velidor::createMouldingInspectors(gridSize, voxels, gridOrigin, voxelSize, triangleCount, vertexCount,
                                                 triangleVertexIds, vertexCoords);
    });
}

void ReleaseMouldingInspectors(MouldingInspectors* inspectors) { velidor::InspectorEntry::release(inspectors); }

}  // namespace VelidorInteractiveSolver
