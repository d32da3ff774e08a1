// Small inspectors built through the public interface, released automatically.
#ifndef VELIDOR_TESTS_SUPPORT_INSPECTOR_FIXTURE_H
#define VELIDOR_TESTS_SUPPORT_INSPECTOR_FIXTURE_H

#include <memory>
#include <vector>

#include "VelidorInteractiveSolver.h"

namespace velidor::test {

// Builds inspectors through InitMouldingInspectors and wraps the returned pointer in a unique_ptr,
// whose deleter hands it to ReleaseMouldingInspectors when the owner goes out of scope. A null
// result stays a null InspectorPtr and is never passed to the deleter, so a test can check it like
// any other pointer. Both factories fix the origin at 0.
struct InspectorRelease {
    void operator()(VelidorInteractiveSolver::MouldingInspectors* m) const {
        VelidorInteractiveSolver::ReleaseMouldingInspectors(m);
    }
};
using InspectorPtr = std::unique_ptr<VelidorInteractiveSolver::MouldingInspectors, InspectorRelease>;

// A grid-only inspector (no mesh) over the given bytes, origin 0, voxel size 1.
inline InspectorPtr makeGridInspector(int gridX, int gridY, int gridZ, std::vector<unsigned char> voxels) {
    int size[3] = {gridX, gridY, gridZ};
    double origin[3] = {0.0, 0.0, 0.0};
    return InspectorPtr(
        VelidorInteractiveSolver::InitMouldingInspectors(size, voxels, origin, 1.0, 0, 0, nullptr, nullptr));
}

// A grid-and-mesh inspector.
inline InspectorPtr makeInspector(int gridX, int gridY, int gridZ, std::vector<unsigned char> voxels,
                                  std::vector<int> triangleVertexIds, std::vector<double> vertexCoords,
                                  double voxelSize = 1.0) {
    int size[3] = {gridX, gridY, gridZ};
    double origin[3] = {0.0, 0.0, 0.0};
    // Both arrays are flat with three entries per triangle or vertex, so 12 ids and 12 coordinates
    // become 4 triangles over 4 vertices.
    return InspectorPtr(VelidorInteractiveSolver::InitMouldingInspectors(
        size, voxels, origin, voxelSize, static_cast<int>(triangleVertexIds.size() / 3),
        static_cast<int>(vertexCoords.size() / 3), triangleVertexIds.data(), vertexCoords.data()));
}

}  // namespace velidor::test

#endif
