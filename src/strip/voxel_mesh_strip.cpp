#include "strip/voxel_mesh_strip.h"

VoxelMeshStrip::VoxelMeshStrip(const velidor::BuildInput& in, const Material& material, std::ostream& out)
    : MeshToStrip(in.projectionAxis, in.injectionTime, material, out),
      grid(velidor::gridOf(in.gridX, in.gridY, in.gridZ)),
      voxelCount(grid.voxelCount),
      gridX(grid.gridX),
      gridY(grid.gridY),
      gridZ(grid.gridZ),
      gridXY(grid.gridXY),
      referenceThickness(in.referenceThickness),
      voxels(in.voxels),
      thickness(in.thickness),
      voxelSize(in.voxelSize),
      partVoxelCount(in.partVoxelCount),
      voxelFill(static_cast<std::size_t>(voxelCount)),
      fillOrder(static_cast<std::size_t>(in.partVoxelCount)),
      projectionMask(grid, in.projectionAxis),
      rowOffset(grid.block()),
      neighbourOffset(grid.cube()) {
    referenceLength = voxelSize * referenceThickness;
}

namespace velidor {

void prepareVoxelFlags(VoxelMeshStrip& strip) {
    const std::size_t n = static_cast<std::size_t>(strip.grid.voxelCount);
    strip.voxelFlags = ZeroedArray<std::uint8_t>((n + 3) / 4, 16);
    std::uint8_t* flags = strip.voxelFlags.data();
    const unsigned char* voxels = strip.voxels;
    for (std::size_t i = 0; i < n; ++i)
        if (isPartByte(voxels[i]))
            flags[i >> 2] = static_cast<std::uint8_t>(flags[i >> 2] | (kPartFlag << (2 * (i & 3))));
}

}  // namespace velidor
