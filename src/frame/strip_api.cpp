// Exported functions of the fill solver's strip handle.
// Not built yet: BuildStrip creates no handle, so the others see only null.
#include "VelidorInteractiveSolver.h"
#include "strip/voxel_mesh_strip.h"

namespace VelidorInteractiveSolver {

VoxelMeshStrip* BuildStrip(unsigned char*, double, double, int, int, int, float*, int, Material*, double, int,
                           int&, unsigned int* const, int) {
    return nullptr;
}

void SetStripInjTime(VoxelMeshStrip*, double) {}

void SetStripMaterial(VoxelMeshStrip*, Material*) {}

bool GetStrip(VoxelMeshStrip*, double*, double*, double*, double*, double*, unsigned int*, float*) { return false; }

bool GetDebugVoxelResults(VoxelMeshStrip*, float*) { return false; }

void ReleseStrip(VoxelMeshStrip* strip) { delete static_cast<MeshToStrip*>(strip); }

}  // namespace VelidorInteractiveSolver
