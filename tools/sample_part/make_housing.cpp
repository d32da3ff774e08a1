/*
 * Builds the housing by deciding for each voxel inside the margin whether it is material, from
 * floor, walls, ribs, boss and hole in that order. The filled grid then goes through markSurface,
 * is counted, and is measured by chordThickness. The mesh comes last and is optional; without it
 * the triangle and vertex arrays stay empty.
 */
#include "sample_part.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace velidor::sample {

SamplePart makeHousing(int gridX, int gridY, int gridZ, double voxelSize, bool withMesh, int wallVoxels) {
    if (gridX < 16 || gridY < 16 || gridZ < 16) throw std::invalid_argument("housing grid below 16 voxels");
    SamplePart part;
    part.gridX = gridX;
    part.gridY = gridY;
    part.gridZ = gridZ;
    part.voxelSize = voxelSize;
    const std::size_t nx = static_cast<std::size_t>(gridX), nxy = nx * static_cast<std::size_t>(gridY);
    part.voxels.assign(nxy * static_cast<std::size_t>(gridZ), kOutside);

    const int margin = 2;
    const int x0 = margin, x1 = gridX - margin - 1;  // inclusive outer bounds of the box
    const int y0 = margin, y1 = gridY - margin - 1;
    const int z0 = margin, z1 = gridZ - margin - 1;
    // A zero or negative wallVoxels takes the default. A grid of 200 by 160 by 120 gives 120 / 16
    // = 7 voxels and a rib of 3; the lower limit of 2 holds for small grids.
    const int wall = wallVoxels > 0 ? wallVoxels : std::max(2, std::min({gridX, gridY, gridZ}) / 16);
    const int rib = std::max(1, wall / 2);
    part.wallThickness = wall * voxelSize;
    const int ribTop = z0 + wall + (z1 - z0) / 2;
    const int ribCount = 3;
    // Boss: a tube standing on the floor near one corner.
    const double bossX = x0 + (x1 - x0) * 0.75, bossY = y0 + (y1 - y0) * 0.5;
    const double bossOuter = std::max(3.0, (std::min(x1 - x0, y1 - y0)) * 0.12);
    const double bossInner = bossOuter * 0.5;
    // Heights count from the top of the floor. For gridZ = 120 and wall 7, ribTop is 2 + 7 + 57 =
    // 66 and bossTop 2 + 7 + 76 = 85, both below the wall top at 117.
    const int bossTop = z0 + wall + (z1 - z0) * 2 / 3;
    // Hole: through the wall at x = x0, centred on the wall.
    const double holeY = (y0 + y1) * 0.5, holeZ = z0 + wall + (z1 - z0 - wall) * 0.5;
    const double holeRadius = std::max(1.5, std::min(y1 - y0, z1 - z0) * 0.12);

    for (int z = z0; z <= z1; ++z) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // There is no matching test at z1, which leaves the box open at the top.
                const bool floor = z < z0 + wall;
                const bool sideWall = x < x0 + wall || x > x1 - wall || y < y0 + wall || y > y1 - wall;
                bool material = floor || sideWall;
                if (!material && z <= ribTop) {
                    // Ribs across the box, along y, evenly spaced in x.
                    for (int r = 1; r <= ribCount && !material; ++r) {
                        // For gridX = 200, x1 - x0 is 195 and the ribs start at x = 26, 75 and
                        // 124. Subtracting an eighth centres the row of starts, up to integer
                        // rounding.
                        const int rx = x0 + (x1 - x0) * r / (ribCount + 1) - (x1 - x0) / 8;
                        material = x >= rx && x < rx + rib;
                    }
                }
                if (!material && z <= bossTop) {
                    // Distances are taken from the voxel centre, hence the 0.5.
                    const double dx = x + 0.5 - bossX, dy = y + 0.5 - bossY;
                    const double r2 = dx * dx + dy * dy;
                    material = r2 <= bossOuter * bossOuter && r2 > bossInner * bossInner;
                }
                // The hole is cut after the material is decided so that it wins over the wall; the
                // limit on x keeps it from cutting ribs or boss further in.
                if (material && x < x0 + wall) {
                    const double dy = y + 0.5 - holeY, dz = z + 0.5 - holeZ;
                    if (dy * dy + dz * dz <= holeRadius * holeRadius) material = false;
                }
                if (material) part.voxels[static_cast<std::size_t>(x) + nx * y + nxy * z] = kInterior;
            }
        }
    }
    // Material was written as kInterior throughout; this call splits it into surface and interior
    // bytes.
    markSurface(part.voxels, gridX, gridY, gridZ);
    part.partVoxelCount = static_cast<int>(
        std::count_if(part.voxels.begin(), part.voxels.end(), [](unsigned char b) { return b != kOutside; }));
    part.thickness = chordThickness(part.voxels, gridX, gridY, gridZ, voxelSize);
    if (withMesh)
        voxelSurfaceMesh(part.voxels, gridX, gridY, gridZ, voxelSize, part.origin, part.triangleVertexIds,
                         part.vertexCoords);
    return part;
}

}  // namespace velidor::sample
