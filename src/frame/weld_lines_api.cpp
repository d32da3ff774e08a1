// Exported functions of the weld-line handle.
// Not built yet: CreateWeldLines creates no handle, so the others see only null.
#include "VelidorInteractiveSolver.h"
#include "weldlines/voxel_mesh_weld_lines.h"

namespace VelidorInteractiveSolver {

VoxelMeshWeldLines* CreateWeldLines(unsigned char*, int, int, int, int, unsigned int*, float*, unsigned int*,
                                    unsigned int&) {
    return nullptr;
}

bool GetVoxelsOnWeldLines(VoxelMeshWeldLines*, unsigned int*, float*) { return false; }

void ReleseWeldLines(VoxelMeshWeldLines* weldLines) { delete weldLines; }

}  // namespace VelidorInteractiveSolver
