// MouldingInspectors: one part held as a triangle mesh and a voxel grid, with
// the result lists of the four inspections that run over them.
#ifndef VELIDOR_INSPECTORS_MOULDING_INSPECTORS_H
#define VELIDOR_INSPECTORS_MOULDING_INSPECTORS_H

#include <cstdint>
#include <vector>

#include "geometry/vec3.h"
#include "geometry/voxel_grid.h"

namespace VelidorInteractiveSolver {

class MouldingInspectors {
public:
    // Mesh and grid, fixed at construction.
    std::int32_t triangleCount = 0;
    std::int32_t vertexCount = 0;
    std::vector<std::int32_t> triangleVertexIds;  // 3 per triangle
    std::vector<double> vertexCoords;             // x, y, z per vertex
    std::vector<velidor::Vec3> triangleNormals;   // unit, or zero when degenerate
    std::vector<double> triangleAreas;            // twice each triangle's area
    double totalArea = 0.0;
    std::vector<std::uint8_t> voxels;
    std::int32_t voxelCount = 0;
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t gridZ = 0;
    std::int32_t gridXY = 0;
    double voxelSize = 0.0;
    double gridOrigin[3] = {0.0, 0.0, 0.0};
    velidor::VoxelGrid grid;  // the five grid fields above as one value, for the passes

    // Results, each written only by the inspection that owns it.
    std::vector<std::uint32_t> undercutVoxels[3];
    double undercutPercentages[3] = {0.0, 0.0, 0.0};
    std::vector<std::uint32_t> tooThinVoxels;
    std::vector<std::uint32_t> tooThickVoxels;
    std::vector<std::uint32_t> farTooThinVoxels;
    std::vector<std::uint32_t> farTooThickVoxels;
    std::vector<std::uint32_t> extremeThinVoxels;
    std::vector<std::uint32_t> extremeThickVoxels;
    std::vector<std::uint32_t> largeWallVariationVoxels;
    double draftThresholdDegrees = 0.0;
    double draftSineLimit = 0.0;
    double lowDraftPercentages[3] = {0.0, 0.0, 0.0};
    std::vector<std::uint32_t> lowDraftTriangles[3];
    std::vector<double> lowDraftAngles[3];
    std::vector<std::uint32_t> knifeEdgeVoxels;
    std::vector<double> knifeEdgeValues;
};

}  // namespace VelidorInteractiveSolver

#endif  // VELIDOR_INSPECTORS_MOULDING_INSPECTORS_H
