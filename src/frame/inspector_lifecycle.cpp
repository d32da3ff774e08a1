// Exported creation and release of the inspector handle.
#include "VelidorInteractiveSolver.h"
#include "inspectors/create_moulding_inspectors.h"

namespace VelidorInteractiveSolver {

MouldingInspectors* InitMouldingInspectors(int* const gridSize, std::vector<unsigned char>& voxels,
                                           double* const gridOrigin, double voxelSize, int triangleCount,
                                           int vertexCount, int* triangleVertexIds, double* vertexCoords) {
    // std::bad_alloc passes on to the host; the unique_ptr frees the half-built record.
    return velidor::createMouldingInspectors(gridSize, voxels, gridOrigin, voxelSize, triangleCount,
                                             vertexCount, triangleVertexIds, vertexCoords)
        .release();
}

void ReleaseMouldingInspectors(MouldingInspectors* inspectors) { delete inspectors; }

}  // namespace VelidorInteractiveSolver
