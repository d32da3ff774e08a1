// The voxel grid every pass reads: sizes, strides, ids and their coordinates,
// the inside test, the 3x3x3 and 5x5x5 offset tables, and the codes of the
// voxel bytes. Ids: id = x + gridX * y + gridXY * z.
#ifndef VELIDOR_GEOMETRY_VOXEL_GRID_H
#define VELIDOR_GEOMETRY_VOXEL_GRID_H

#include <cstdint>

namespace velidor {

// Voxel bytes. 240..255 are part material, 0..239 outside the part.
constexpr std::uint8_t kPartByte = 240;           // lowest part byte; the surface layer
constexpr std::uint8_t kInnerPartByte = 241;      // lowest part byte above the surface layer
constexpr std::uint8_t kLateralTestedByte = 248;  // lowest byte the undercut filter tests sideways
constexpr std::uint8_t kHitAfterGapByte = 251;    // ends a knife-edge march once a gap was passed
constexpr std::uint8_t kLastGapByte = 1;          // 0 and 1: gap positions of the knife-edge march

inline bool isPartByte(std::uint8_t byte) noexcept { return byte >= kPartByte; }

struct VoxelTriplet {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
};

// Inputs: id, gridX, gridXY (both nonzero). Output: the voxel's x, y, z, in
// unsigned 32-bit arithmetic, as every triplet getter hands it out.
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

// Id offsets of the 3x3x3 block around a voxel in scan order (dz, then dy, then
// dx, each -1..1; the centre, offset 0, is entry 13), and the largest |offset|.
struct CubeOffsets {
    std::int64_t offset[27];
    std::int64_t reach;
    std::int64_t operator[](int k) const noexcept { return offset[k]; }
};

// Id offsets of the first (dx = -2) voxel of each of the 25 rows (dz, then dy,
// each -2..2) of the 5x5x5 block around a voxel, and the largest |offset| of
// the block.
struct BlockRowOffsets {
    std::int64_t rowStart[25];
    std::int64_t reach;
    std::int64_t operator[](int row) const noexcept { return rowStart[row]; }
};

// Inputs: the row step gridX and the layer step gridXY. Output: the 3x3x3
// offsets dx + gridX * dy + gridXY * dz in 64-bit arithmetic.
inline CubeOffsets cubeOffsets(std::int64_t gridX, std::int64_t gridXY) noexcept {
    CubeOffsets c{};
    int k = 0;
    for (std::int64_t dz = -1; dz <= 1; ++dz)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dx = -1; dx <= 1; ++dx) c.offset[k++] = dx + dy * gridX + dz * gridXY;
    c.reach = 1 + gridX + gridXY;
    return c;
}

// Inputs: gridX, gridXY as for cubeOffsets. Output: the 5x5x5 row starts.
inline BlockRowOffsets blockRowOffsets(std::int64_t gridX, std::int64_t gridXY) noexcept {
    BlockRowOffsets b{};
    int row = 0;
    for (std::int64_t dz = -2; dz <= 2; ++dz)
        for (std::int64_t dy = -2; dy <= 2; ++dy) b.rowStart[row++] = -2 + dy * gridX + dz * gridXY;
    b.reach = 2 + 2 * gridX + 2 * gridXY;
    return b;
}

// A grid's sizes and strides, all signed 32-bit as the handles store them.
// Built once per handle by gridOf; every pass reads it.
struct VoxelGrid {
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t gridZ = 0;
    std::int32_t gridXY = 0;      // gridX * gridY: the id step from one layer to the next
    std::int32_t voxelCount = 0;  // gridXY * gridZ

    // Input: axis 0..2. Output: the grid size along it.
    std::int32_t size(int axis) const noexcept { return axis == 0 ? gridX : axis == 1 ? gridY : gridZ; }

    // Inputs: coordinates (any values). Output: true when each lies in 0..size-1.
    bool holds(std::int64_t x, std::int64_t y, std::int64_t z) const noexcept {
        return x >= 0 && x < gridX && y >= 0 && y < gridY && z >= 0 && z < gridZ;
    }
    // Input: any id. Output: true when it is 0..voxelCount-1.
    bool holdsId(std::int64_t id) const noexcept { return id >= 0 && id < voxelCount; }

    // Inputs: coordinates inside the grid. Output: the id; every partial sum
    // stays below voxelCount, so 32 bits hold it.
    std::int32_t idOf(std::int32_t x, std::int32_t y, std::int32_t z) const noexcept {
        return x + gridX * y + gridXY * z;
    }
    // Inputs: any unsigned coordinates. Output: (z * gridY + y) * gridX + x in
    // unsigned 32-bit arithmetic that wraps, read as a signed id (which may
    // then lie outside the grid).
    std::int32_t wrappingIdOf(std::uint32_t x, std::uint32_t y, std::uint32_t z) const noexcept {
        const std::uint32_t raw = (z * static_cast<std::uint32_t>(gridY) + y) * static_cast<std::uint32_t>(gridX) + x;
        return static_cast<std::int32_t>(raw);
    }
    // Input: an id (gridX and gridXY nonzero). Output: its x, y, z as decodeVoxelId.
    VoxelTriplet coordinatesOf(std::uint32_t id) const noexcept {
        return decodeVoxelId(id, static_cast<std::uint32_t>(gridX), static_cast<std::uint32_t>(gridXY));
    }

    CubeOffsets cube() const noexcept { return cubeOffsets(gridX, gridXY); }
    BlockRowOffsets block() const noexcept { return blockRowOffsets(gridX, gridXY); }
};

// Inputs: sizes whose checkedVoxelCount is not -1. Output: the grid.
inline VoxelGrid gridOf(std::int32_t gridX, std::int32_t gridY, std::int32_t gridZ) noexcept {
    VoxelGrid g;
    g.gridX = gridX;
    g.gridY = gridY;
    g.gridZ = gridZ;
    g.gridXY = gridX * gridY;
    g.voxelCount = g.gridXY * gridZ;
    return g;
}

}  // namespace velidor

#endif  // VELIDOR_GEOMETRY_VOXEL_GRID_H
