#include "estimates/cooling_wall.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velidor::host {

namespace {

// Share of the inscribed ball's samples that must be part voxels: a voxel at the wall's middle, not at
// its face or a corner.
constexpr double kInnerShare = 0.9;

}  // namespace

double heldThickness(const VoxelPart& part, const std::vector<float>& thickness, std::size_t id, double ballShare,
                     double enough) {
    const GridPlan& g = part.grid;
    const double own = thickness[id];
    if (part.voxels[id] == kOutsideByte || !(own > 0.0)) return -1.0;
    const double radius = ballShare * own / g.voxelSize;  // voxels
    const long reach = static_cast<long>(std::floor(radius));
    // About eight samples across the ball's radius, whatever the grid.
    const long step = std::max(1L, reach / 8);
    const std::array<std::size_t, 3> c = g.coordinates(id);
    // The wall's own inscribed ball about a voxel at its middle lies inside the part.
    const double inner = std::max(0.0, 0.5 * own / g.voxelSize - 1.0);
    int innerSamples = 0, innerInside = 0;
    float least = std::numeric_limits<float>::infinity();
    for (long dz = -reach; dz <= reach; dz += step)
        for (long dy = -reach; dy <= reach; dy += step)
            for (long dx = -reach; dx <= reach; dx += step) {
                const double r2 = static_cast<double>(dx * dx + dy * dy + dz * dz);
                if (r2 > radius * radius) continue;
                const long x = static_cast<long>(c[0]) + dx, y = static_cast<long>(c[1]) + dy,
                           z = static_cast<long>(c[2]) + dz;
                const bool inGrid = x >= 0 && y >= 0 && z >= 0 && x < g.gridX && y < g.gridY && z < g.gridZ;
                const std::size_t n =
                    inGrid ? g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(z)) : 0;
                const bool inside = inGrid && part.voxels[n] != kOutsideByte;
                if (r2 <= inner * inner) {
                    ++innerSamples;
                    innerInside += inside;
                }
                if (inside) least = std::min(least, thickness[n]);
                if (least <= enough) return least;  // the caller needs no more
            }
    if (!std::isfinite(least) || innerInside < kInnerShare * innerSamples) return -1.0;
    return std::min(own, static_cast<double>(least));
}

CoolingWall thickestWallSection(const VoxelPart& part, const std::vector<float>& thickness, double nominalMm) {
    CoolingWall wall;
    const GridPlan& g = part.grid;
    if (thickness.size() != g.voxelCount() || !(g.voxelSize > 0.0)) return wall;
    // Candidates on a lattice a quarter wall apart: every wall at least that thick holds some.
    const long every = std::max(1L, static_cast<long>(std::floor(0.25 * nominalMm / g.voxelSize)));
    std::vector<std::size_t> candidates;
    for (long z = 0; z < g.gridZ; z += every)
        for (long y = 0; y < g.gridY; y += every)
            for (long x = 0; x < g.gridX; x += every) {
                const std::size_t id = g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(z));
                if (part.voxels[id] != kOutsideByte && thickness[id] > 0.0f) candidates.push_back(id);
            }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return thickness[a] > thickness[b]; });
    for (const std::size_t id : candidates) {
        if (wall.found && thickness[id] <= wall.wallMm) break;  // no later candidate holds more
        const double held = heldThickness(part, thickness, id, 1.0, wall.found ? wall.wallMm : 0.0);
        if (held > 0.0 && (!wall.found || held > wall.wallMm)) {
            wall.found = true;
            wall.wallMm = held;
            wall.at = g.centre(id);
        }
    }
    return wall;
}

}  // namespace velidor::host
