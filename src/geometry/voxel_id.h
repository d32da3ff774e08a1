// Voxel ids: id = x + gridX * y + gridXY * z. Decoding runs in unsigned 32-bit
// arithmetic, as every triplet getter hands it out.
#ifndef VELIDOR_GEOMETRY_VOXEL_ID_H
#define VELIDOR_GEOMETRY_VOXEL_ID_H

#include <cstdint>

namespace velidor {

struct VoxelTriplet {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
};

// Inputs: id, gridX, gridXY (both nonzero). Output: the voxel's x, y, z.
inline VoxelTriplet decodeVoxelId(std::uint32_t id, std::uint32_t gridX, std::uint32_t gridXY) {
    return VoxelTriplet{id % gridX, (id % gridXY) / gridX, id / gridXY};
}

// Inputs: three signed 32-bit grid sizes. Output: their product as a signed
// 32-bit voxel count, or -1 when a size is negative or gridX * gridY or the
// whole product does not fit (the layer step gridXY is stored as 32 bits too).
inline std::int32_t checkedVoxelCount(std::int32_t gridX, std::int32_t gridY, std::int32_t gridZ) {
    if (gridX < 0 || gridY < 0 || gridZ < 0) return -1;
    const std::int64_t layer = static_cast<std::int64_t>(gridX) * gridY;
    if (layer > INT32_MAX) return -1;
    const std::int64_t count = layer * gridZ;
    if (count > INT32_MAX) return -1;
    return static_cast<std::int32_t>(count);
}

}  // namespace velidor

#endif  // VELIDOR_GEOMETRY_VOXEL_ID_H
