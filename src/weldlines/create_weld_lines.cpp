/*
 * Checks the inputs, fills a new handle and runs the finder on it in one call, so the caller gets
 * either null or a finished result. The stencil has to be built from the handle's grid before the
 * finder starts, because the finder reads both from the handle. The borrowed array pointers are
 * cleared once the finder returns.
 */
#include "weldlines/create_weld_lines.h"

#include "geometry/voxel_grid.h"
#include "weldlines/find_weld_lines.h"
#include "weldlines/neighbour_offsets.h"

namespace velidor {

std::unique_ptr<VoxelMeshWeldLines> createWeldLines(const unsigned char* voxels, int gridX, int gridY, int gridZ,
                                                    int examinedCount, const unsigned int* examinedIds,
                                                    const float* fillValues, const unsigned int* valueIndex) {
    const std::int32_t voxelCount = checkedVoxelCount(gridX, gridY, gridZ);
    if (voxelCount < 0) return nullptr;
    // With examinedCount zero or negative the finder's loop body does not run, so null arrays are
    // accepted and both result lists stay empty.
    if (examinedCount > 0 &&
        (voxels == nullptr || examinedIds == nullptr || fillValues == nullptr || valueIndex == nullptr)) {
        return nullptr;
    }
    auto w = std::make_unique<VoxelMeshWeldLines>();
    w->grid = gridOf(gridX, gridY, gridZ);
    w->voxelCount = w->grid.voxelCount;
    w->gridX = w->grid.gridX;
    w->gridY = w->grid.gridY;
    w->gridZ = w->grid.gridZ;
    w->gridXY = w->grid.gridXY;
    w->voxels = voxels;
    w->examinedCount = examinedCount;
    w->examinedIds = examinedIds;
    w->valueIndex = valueIndex;
    w->fillValues = fillValues;
    w->neighbourCount = buildNeighbourOffsets(w->grid.gridX, w->grid.gridXY, w->neighbourOffsets);
    findWeldLines(*w);
    // The caller's arrays are not read after this call.
    w->voxels = nullptr;
    w->examinedIds = nullptr;
    w->valueIndex = nullptr;
    w->fillValues = nullptr;
    return w;
}

}  // namespace velidor
