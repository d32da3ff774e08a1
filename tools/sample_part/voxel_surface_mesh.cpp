/*
 * Turns the voxel boundary into an indexed triangle mesh. Each part voxel is compared with its six
 * neighbours, and a face towards an outside voxel or the grid border becomes two triangles.
 * Corners are looked up by integer lattice position, so neighbouring faces share vertex ids
 * without comparing floating-point coordinates. A lone voxel gives 12 triangles on 8 vertices.
 */
#include "sample_part.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace velidor::sample {

void voxelSurfaceMesh(const std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ, double voxelSize,
                      const double origin[3], std::vector<int>& triangleVertexIds,
                      std::vector<double>& vertexCoords) {
    triangleVertexIds.clear();
    vertexCoords.clear();
    const std::size_t nx = static_cast<std::size_t>(gridX), nxy = nx * static_cast<std::size_t>(gridY);
    auto solid = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= gridX || y >= gridY || z >= gridZ) return false;
        return voxels[static_cast<std::size_t>(x) + nx * y + nxy * z] != kOutside;
    };
    // Lattice corners are joined through their packed coordinates.
    std::unordered_map<std::uint64_t, int> cornerIndex;
    auto corner = [&](int x, int y, int z) {
        // Each coordinate has 21 bits, so y and z must stay below 2^21 or keys would overlap.
        // Corners run from 0 to the grid size inclusive, one more than the voxels.
        const std::uint64_t key = (static_cast<std::uint64_t>(x) << 42) | (static_cast<std::uint64_t>(y) << 21) |
                                  static_cast<std::uint64_t>(z);
        // The candidate id is the vertex count before the push. If the key exists, emplace changes
        // nothing and the stored id is returned.
        auto [it, inserted] = cornerIndex.emplace(key, static_cast<int>(vertexCoords.size() / 3));
        if (inserted) {
            vertexCoords.push_back(origin[0] + x * voxelSize);
            vertexCoords.push_back(origin[1] + y * voxelSize);
            vertexCoords.push_back(origin[2] + z * voxelSize);
        }
        return it->second;
    };
    // For each face direction: the neighbour offset and the four corners of the
    // face, counter-clockwise seen from outside so the normal points outward.
    struct Face {
        int dx, dy, dz;
        int c[4][3];
    };
    // For the first face the edges run along +z and then +y, whose cross product points to -x,
    // away from the voxel. Reordering corners would flip the normal.
    static const Face faces[6] = {
        {-1, 0, 0, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {+1, 0, 0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
        {0, -1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {0, +1, 0, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
        {0, 0, -1, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {0, 0, +1, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    };
    for (int z = 0; z < gridZ; ++z)
        for (int y = 0; y < gridY; ++y)
            for (int x = 0; x < gridX; ++x) {
                if (!solid(x, y, z)) continue;
                for (const Face& f : faces) {
                    if (solid(x + f.dx, y + f.dy, z + f.dz)) continue;
                    int v[4];
                    for (int k = 0; k < 4; ++k) v[k] = corner(x + f.c[k][0], y + f.c[k][1], z + f.c[k][2]);
                    // The quad is split along the diagonal from v[0] to v[2]; both halves keep its
                    // winding.
                    const int tris[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
                    triangleVertexIds.insert(triangleVertexIds.end(), tris, tris + 6);
                }
            }
}

}  // namespace velidor::sample
