// Construction of a MouldingInspectors handle from the host's grid and mesh.
#ifndef VELIDOR_INSPECTORS_CREATE_MOULDING_INSPECTORS_H
#define VELIDOR_INSPECTORS_CREATE_MOULDING_INSPECTORS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "inspectors/moulding_inspectors.h"

namespace velidor {

// Inputs: the arguments of InitMouldingInspectors.
// Output: a new inspector holding copies of everything, with one unit normal
// and one area value per triangle; null when the inputs break the call's
// contract (negative or overflowing sizes, a voxel vector of the wrong length,
// null arrays, vertex indices out of range). Throws std::bad_alloc with
// nothing leaked.
std::unique_ptr<VelidorInteractiveSolver::MouldingInspectors> createMouldingInspectors(
    const int* gridSize, const std::vector<unsigned char>& voxels, const double* gridOrigin,
    double voxelSize, int triangleCount, int vertexCount, const int* triangleVertexIds,
    const double* vertexCoords);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_CREATE_MOULDING_INSPECTORS_H
