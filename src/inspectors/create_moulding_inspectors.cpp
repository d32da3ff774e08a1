/*
 * Checks the host's grid and mesh, copies them into a new inspector and derives one unit normal
 * and one area value per triangle. inputsAreSound has to pass first, because the copies and the
 * mesh loop then index the arrays without bounds checks of their own. Refused input yields null
 * before an inspector is allocated. inspectDraftAngle later reads the normals, the area values and
 * their sum.
 */
#include "inspectors/create_moulding_inspectors.h"

#include <cstdint>

#include "geometry/voxel_grid.h"

namespace velidor {

namespace {

// Keeps 3 * count within int: the largest count accepted is 715827882, whose triple 2147483646
// still fits.
bool fitsThreeTimes(int count) { return count >= 0 && count <= INT32_MAX / 3; }

bool inputsAreSound(const int* gridSize, const std::vector<unsigned char>& voxels,
                    const double* gridOrigin, int triangleCount, int vertexCount,
                    const int* triangleVertexIds, const double* vertexCoords) {
    if (gridSize == nullptr || gridOrigin == nullptr) return false;
    const std::int32_t voxelCount = checkedVoxelCount(gridSize[0], gridSize[1], gridSize[2]);
    if (voxelCount < 0 || voxels.size() != static_cast<std::size_t>(voxelCount)) return false;
    // Both bounds must hold before 3 * triangleCount is formed below. A null array is tolerated
    // only when its count is 0.
    if (!fitsThreeTimes(triangleCount) || !fitsThreeTimes(vertexCount)) return false;
    if (triangleCount > 0 && triangleVertexIds == nullptr) return false;
    if (vertexCount > 0 && vertexCoords == nullptr) return false;
    const int cornerCount = 3 * triangleCount;
    for (int k = 0; k < cornerCount; ++k) {
        // With vertexCount 0 every corner index fails here, so triangles without vertices are
        // refused.
        if (triangleVertexIds[k] < 0 || triangleVertexIds[k] >= vertexCount) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<VelidorInteractiveSolver::MouldingInspectors> createMouldingInspectors(
    const int* gridSize, const std::vector<unsigned char>& voxels, const double* gridOrigin,
    double voxelSize, int triangleCount, int vertexCount, const int* triangleVertexIds,
    const double* vertexCoords) {
    if (!inputsAreSound(gridSize, voxels, gridOrigin, triangleCount, vertexCount, triangleVertexIds,
                        vertexCoords)) {
        return nullptr;
    }
    auto inspectors = std::make_unique<VelidorInteractiveSolver::MouldingInspectors>();
    VelidorInteractiveSolver::MouldingInspectors& m = *inspectors;
    m.triangleCount = triangleCount;
    m.vertexCount = vertexCount;
    m.voxels.assign(voxels.begin(), voxels.end());
    m.triangleVertexIds.assign(triangleVertexIds, triangleVertexIds + 3 * triangleCount);
    m.vertexCoords.assign(vertexCoords, vertexCoords + 3 * vertexCount);
    m.grid = gridOf(gridSize[0], gridSize[1], gridSize[2]);
    m.gridX = m.grid.gridX;
    m.gridY = m.grid.gridY;
    m.gridZ = m.grid.gridZ;
    m.gridXY = m.grid.gridXY;
    m.voxelCount = m.grid.voxelCount;
    m.voxelSize = voxelSize;
    m.gridOrigin[0] = gridOrigin[0];
    m.gridOrigin[1] = gridOrigin[1];
    m.gridOrigin[2] = gridOrigin[2];
    m.triangleNormals.assign(static_cast<std::size_t>(triangleCount), Vec3{});
    m.triangleAreas.assign(static_cast<std::size_t>(triangleCount), 0.0);

    double sum = 0.0;
    for (int t = 0; t < triangleCount; ++t) {
        const double* p0 = &m.vertexCoords[3 * static_cast<std::size_t>(m.triangleVertexIds[3 * t])];
        const double* p1 = &m.vertexCoords[3 * static_cast<std::size_t>(m.triangleVertexIds[3 * t + 1])];
        const double* p2 = &m.vertexCoords[3 * static_cast<std::size_t>(m.triangleVertexIds[3 * t + 2])];
        const Vec3 a{p0[0], p0[1], p0[2]};
        const Vec3 e1 = difference(a, Vec3{p1[0], p1[1], p1[2]});
        const Vec3 e2 = difference(a, Vec3{p2[0], p2[1], p2[2]});
        Vec3 n = cross(e1, e2);
        const double length = normalize(n);
        m.triangleNormals[t] = n;
        // The cross product of two edges is twice as long as the triangle's area is large. The
        // value stays unhalved: draft percentages divide by totalArea, a sum of these same values,
        // so the factor cancels.
        m.triangleAreas[t] = length;
        sum += length;
    }
    m.totalArea = sum;
    return inspectors;
}

}  // namespace velidor
