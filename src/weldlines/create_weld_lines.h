// Construction of a weld-line handle: fields, stencil and the finder's run.
#ifndef VELIDOR_WELDLINES_CREATE_WELD_LINES_H
#define VELIDOR_WELDLINES_CREATE_WELD_LINES_H

#include <memory>

#include "weldlines/voxel_mesh_weld_lines.h"

namespace velidor {

// Inputs: as CreateWeldLines (voxel bytes, grid sizes, examined ids, fill
// values, id-to-value index). The arrays are read during this call only.
// Output: a handle holding the weld voxels and scores, or null when a grid
// size is negative, the grid does not fit a signed 32-bit voxel count, or
// examinedCount > 0 while one of the arrays is null. Throws std::bad_alloc.
std::unique_ptr<VoxelMeshWeldLines> createWeldLines(const unsigned char* voxels, int gridX, int gridY, int gridZ,
                                                    int examinedCount, const unsigned int* examinedIds,
                                                    const float* fillValues, const unsigned int* valueIndex);

}  // namespace velidor

#endif  // VELIDOR_WELDLINES_CREATE_WELD_LINES_H
