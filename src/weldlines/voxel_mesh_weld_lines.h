// VoxelMeshWeldLines: the weld-line finder's handle and its results.
#ifndef VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H
#define VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H

#include <cstdint>
#include <vector>

#include "geometry/voxel_grid.h"

// The caller's arrays are only borrowed while CreateWeldLines runs; after it
// the pointers are stale and nothing reads them. The handle owns the two lists.
class VoxelMeshWeldLines {
public:
    velidor::VoxelGrid grid;  // the five grid fields below as one value, for the finder
    int voxelCount = 0;
    int gridX = 0;
    int gridY = 0;
    int gridZ = 0;
    int gridXY = 0;
    const unsigned char* voxels = nullptr;
    int examinedCount = 0;
    const unsigned int* examinedIds = nullptr;
    const unsigned int* valueIndex = nullptr;
    // 64-bit so that the offsets of a one-layer grid near the size limit fit.
    std::int64_t neighbourOffsets[26] = {};
    int neighbourCount = 0;  // entries of neighbourOffsets in use
    const float* fillValues = nullptr;
    std::vector<std::uint32_t> weldVoxels;
    std::vector<float> weldScores;
};

#endif  // VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H
