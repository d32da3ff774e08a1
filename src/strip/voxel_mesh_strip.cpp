#include "strip/voxel_mesh_strip.h"

VoxelMeshStrip::VoxelMeshStrip(const velidor::BuildInput& in, const Material& material, std::ostream& out)
    : MeshToStrip(in.projectionAxis, in.injectionTime, material, out),
      voxelCount(in.gridX * in.gridY * in.gridZ),
      gridX(in.gridX),
      gridY(in.gridY),
      gridZ(in.gridZ),
      gridXY(in.gridX * in.gridY),
      referenceThickness(in.referenceThickness),
      voxels(in.voxels),
      thickness(in.thickness),
      voxelSize(in.voxelSize),
      partVoxelCount(in.partVoxelCount),
      voxelFill(static_cast<std::size_t>(voxelCount), in.voxels),
      fillOrder(static_cast<std::size_t>(in.partVoxelCount)),
      projectionMask(in.gridX, in.gridY, in.gridZ, in.projectionAxis) {
    referenceLength = voxelSize * referenceThickness;
    int row = 0;
    for (int dz = -2; dz <= 2; ++dz)
        for (int dy = -2; dy <= 2; ++dy)
            rowOffset[row++] = -2 + static_cast<std::int64_t>(dy) * gridX + static_cast<std::int64_t>(dz) * gridXY;
    int k = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                neighbourOffset[k++] = dx + static_cast<std::int64_t>(dy) * gridX + static_cast<std::int64_t>(dz) * gridXY;
    blockReach = 2 + 2 * static_cast<std::int64_t>(gridX) + 2 * static_cast<std::int64_t>(gridXY);
    neighbourReach = 1 + static_cast<std::int64_t>(gridX) + static_cast<std::int64_t>(gridXY);
}

namespace velidor {

void prepareVoxelFlags(VoxelMeshStrip& strip) {
    const std::size_t n = static_cast<std::size_t>(strip.voxelCount);
    strip.voxelFlags = ZeroedArray<std::uint8_t>((n + 3) / 4, 16);
    std::uint8_t* flags = strip.voxelFlags.data();
    const unsigned char* voxels = strip.voxels;
    for (std::size_t i = 0; i < n; ++i)
        if (voxels[i] >= 240) flags[i >> 2] = static_cast<std::uint8_t>(flags[i >> 2] | (kPartFlag << (2 * (i & 3))));
}

}  // namespace velidor
