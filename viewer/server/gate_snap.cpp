/*
 * Finds the surface voxel nearest to a point by testing each voxel in a box around it. The box is
 * the point's own cell widened by reach and cut to the grid, so the cost grows with the cube of
 * reach, not with the part.
 */
#include "gate_snap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velidor::viewer {

std::optional<std::array<double, 3>> nearestSurfaceVoxel(const std::array<double, 3>& point,
                                                         const host::VoxelPart& part, int reach) {
    const host::GridPlan& g = part.grid;
    const long long size[3] = {g.gridX, g.gridY, g.gridZ};
    long long lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // Written as a negated test so that NaN fails it too, and done before the cast, which
        // needs a value that fits.
        const double at = std::floor((point[k] - g.origin[k]) / g.voxelSize);
        // Far outside the grid (or not finite): nothing within reach.
        if (!(at > -reach - 1.0 && at < static_cast<double>(size[k]) + reach)) return std::nullopt;
        const long long c = static_cast<long long>(at);
        lo[k] = std::max(0LL, c - reach);
        hi[k] = std::min(size[k] - 1, c + reach);
        if (lo[k] > hi[k]) return std::nullopt;
    }
    double best = std::numeric_limits<double>::infinity();
    std::optional<std::array<double, 3>> found;
    for (long long z = lo[2]; z <= hi[2]; ++z)
        for (long long y = lo[1]; y <= hi[1]; ++y)
            for (long long x = lo[0]; x <= hi[0]; ++x) {
                const std::size_t id = g.id(static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                            static_cast<std::size_t>(z));
                if (part.voxels[id] != host::kSurfaceByte) continue;
                const long long c[3] = {x, y, z};
                double squared = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const double from = g.origin[k] + static_cast<double>(c[k]) * g.voxelSize;
                    // Distance to the cube, not its centre: a cube from 2.0 to 2.5 is 0.5 away
                    // from 3.0 and 0 from 2.2.
                    const double d = point[k] - std::clamp(point[k], from, from + g.voxelSize);
                    squared += d * d;
                }
                // Strict, so the first voxel visited wins a tie, as on a shared face.
                if (squared < best) {
                    best = squared;
                    found = g.centre(id);
                }
            }
    return found;
}

}  // namespace velidor::viewer
