// Exported functions of the weld-line handle. CreateWeldLines turns every
// failure into a null handle and leaves weldCount as it was.
#include <cstddef>

#include "VelidorInteractiveSolver.h"
#include "weldlines/create_weld_lines.h"
#include "weldlines/voxel_mesh_weld_lines.h"

namespace VelidorInteractiveSolver {

VoxelMeshWeldLines* CreateWeldLines(unsigned char* voxels, int gridX, int gridY, int gridZ, int examinedCount,
                                    unsigned int* examinedIds, float* fillValues, unsigned int* valueIndex,
                                    unsigned int& weldCount) {
    try {
        auto handle =
            velidor::createWeldLines(voxels, gridX, gridY, gridZ, examinedCount, examinedIds, fillValues, valueIndex);
        if (handle == nullptr) return nullptr;
        weldCount = static_cast<unsigned int>(handle->weldVoxels.size());
        return handle.release();
    } catch (...) {
        return nullptr;
    }
}

bool GetVoxelsOnWeldLines(VoxelMeshWeldLines* weldLines, unsigned int* ids, float* values) {
    if (weldLines == nullptr || weldLines->weldVoxels.empty()) return false;
    const std::size_t n = weldLines->weldVoxels.size();
    if (ids != nullptr) {
        for (std::size_t k = 0; k < n; ++k) ids[k] = weldLines->weldVoxels[k];
    }
    if (values != nullptr) {
        for (std::size_t k = 0; k < n; ++k) values[k] = weldLines->weldScores[k];
    }
    return true;
}

void ReleseWeldLines(VoxelMeshWeldLines* weldLines) { delete weldLines; }

}  // namespace VelidorInteractiveSolver
