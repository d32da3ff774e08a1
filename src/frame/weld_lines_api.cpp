// Exported functions of the weld-line handle. CreateWeldLines turns every
// failure into a null handle and leaves weldCount as it was.
#include <cstddef>

#include "VelidorInteractiveSolver.h"
#include "frame/entry_discipline.h"
#include "weldlines/create_weld_lines.h"
#include "weldlines/voxel_mesh_weld_lines.h"

namespace VelidorInteractiveSolver {

using velidor::WeldLinesEntry;

// Builds a weld-line handle, copies its voxel ids and scores into host buffers, and frees it. The
// count set on creation is the number of entries each buffer of GetVoxelsOnWeldLines must hold. A
// handle without weld voxels is still a real handle and has to be released.
VoxelMeshWeldLines* CreateWeldLines(unsigned char* voxels, int gridX, int gridY, int gridZ, int examinedCount,
                                    unsigned int* examinedIds, float* fillValues, unsigned int* valueIndex,
                                    unsigned int& weldCount) {
    return WeldLinesEntry::create([&] {
        auto handle =
            velidor::createWeldLines(voxels, gridX, gridY, gridZ, examinedCount, examinedIds, fillValues, valueIndex);
        if (handle != nullptr) weldCount = static_cast<unsigned int>(handle->weldVoxels.size());
        return handle;
    });
}

bool GetVoxelsOnWeldLines(VoxelMeshWeldLines* weldLines, unsigned int* ids, float* values) {
    return WeldLinesEntry::call(weldLines, false, [ids, values](VoxelMeshWeldLines& w) {
        // False covers both a null handle and an empty result; in neither case is a buffer
        // written.
        if (w.weldVoxels.empty()) return false;
        const std::size_t n = w.weldVoxels.size();
        if (ids != nullptr) {
            for (std::size_t k = 0; k < n; ++k) ids[k] = w.weldVoxels[k];
        }
        if (values != nullptr) {
            // The loop runs over the size of weldVoxels, so weldScores must hold at least as many
            // entries, with score k belonging to voxel k.
            for (std::size_t k = 0; k < n; ++k) values[k] = w.weldScores[k];
        }
        return true;
    });
}

void ReleseWeldLines(VoxelMeshWeldLines* weldLines) { WeldLinesEntry::release(weldLines); }

}  // namespace VelidorInteractiveSolver
