#include "weldlines/create_weld_lines.h"

#include "geometry/voxel_id.h"
#include "weldlines/find_weld_lines.h"
#include "weldlines/neighbour_offsets.h"

namespace velidor {

std::unique_ptr<VoxelMeshWeldLines> createWeldLines(const unsigned char* voxels, int gridX, int gridY, int gridZ,
                                                    int examinedCount, const unsigned int* examinedIds,
                                                    const float* fillValues, const unsigned int* valueIndex) {
    const std::int32_t voxelCount = checkedVoxelCount(gridX, gridY, gridZ);
    if (voxelCount < 0) return nullptr;
    if (examinedCount > 0 &&
        (voxels == nullptr || examinedIds == nullptr || fillValues == nullptr || valueIndex == nullptr)) {
        return nullptr;
    }
    auto w = std::make_unique<VoxelMeshWeldLines>();
    w->voxelCount = voxelCount;
    w->gridX = gridX;
    w->gridY = gridY;
    w->gridZ = gridZ;
    w->gridXY = gridX * gridY;  // fits: checked with the voxel count
    w->voxels = voxels;
    w->examinedCount = examinedCount;
    w->examinedIds = examinedIds;
    w->valueIndex = valueIndex;
    w->fillValues = fillValues;
    w->neighbourCount = buildNeighbourOffsets(w->gridX, w->gridXY, w->neighbourOffsets);
    findWeldLines(*w);
    // The caller's arrays are not read after this call.
    w->voxels = nullptr;
    w->examinedIds = nullptr;
    w->valueIndex = nullptr;
    w->fillValues = nullptr;
    return w;
}

}  // namespace velidor
