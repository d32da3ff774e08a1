/*
 * Turns the fill's order and costs into a link from each reached voxel to an earlier neighbour. It
 * starts with every place linked to itself, then walks the grid in slabs and looks up neighbours
 * through the position map. Links other than a place's own point to a lower place, so following
 * them ends, and a caller going through places in rising order meets a voxel's source before the
 * voxel.
 */
#include "fill/fill_predecessors.h"

#include <array>

#include "base/worker_threads.h"

namespace velidor::host {

FillPredecessors findFillPredecessors(const GridPlan& g, const FillResult& fill,
                                      const std::vector<std::uint32_t>& position, int threads,
                                      const std::vector<float>* perVoxel) {
    const std::size_t n = fill.order.size();
    FillPredecessors out;
    out.from.resize(n);
    out.squared.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) out.from[k] = static_cast<std::uint32_t>(k);
    const bool gather = perVoxel != nullptr && perVoxel->size() == g.voxelCount();
    if (gather) out.gathered.assign(n, 0.0f);
    // With sizes that do not match, the links stay at their own places, and the gathering goes
    // through the fill's order instead of the grid walk.
    if (n == 0 || position.size() != g.voxelCount() || fill.cost.size() != n) {
        for (std::size_t k = 0; k < n && gather; ++k)
            if (fill.order[k] < perVoxel->size()) out.gathered[k] = (*perVoxel)[fill.order[k]];
        return out;
    }
    const long long gx = g.gridX, gy = g.gridY, gz = g.gridZ;
    // The 26 neighbours in the plain search's order: z, then y, then x rising.
    struct Neighbour {
        int dx, dy, dz, squared;
        long long offset;
    };
    std::array<Neighbour, 26> faces{}, others{};
    int faceCount = 0, otherCount = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int squared = dx * dx + dy * dy + dz * dz;
                if (squared == 0) continue;
                // On a grid 10 wide and 5 deep in y, a step of (1, 1, 1) has the offset 1 + 10 *
                // (1 + 5 * 1) = 61.
                const Neighbour nb{dx, dy, dz, squared, dx + gx * (dy + gy * dz)};
                (squared == 1 ? faces[static_cast<std::size_t>(faceCount++)] : others[static_cast<std::size_t>(otherCount++)]) = nb;
            }
    const std::uint32_t* place = position.data();
    const float* cost = fill.cost.data();
    // A place belongs to at most one voxel, so slabs write to different entries and need no lock.
    parallelSlices(threads, gz, [&](long long z0, long long z1) {
        for (long long z = z0; z < z1; ++z)
            for (long long y = 0; y < gy; ++y) {
                const long long row = gx * (y + gy * z);
                const bool edgeRow = y == 0 || z == 0 || y == gy - 1 || z == gz - 1;
                for (long long x = 0; x < gx; ++x) {
                    const long long id = row + x;
                    const std::uint32_t k = place[id];
                    if (k >= n) continue;
                    if (gather) out.gathered[k] = (*perVoxel)[static_cast<std::size_t>(id)];
                    const bool border = edgeRow || x == 0 || x == gx - 1;
                    std::uint32_t best = k;
                    int bestSquared = 0;
                    auto consider = [&](const std::array<Neighbour, 26>& list, int count) {
                        for (int i = 0; i < count; ++i) {
                            const Neighbour& nb = list[static_cast<std::size_t>(i)];
                            // At the grid's border an offset could wrap into another row or leave
                            // the array, so coordinates are tested first.
                            if (border) {
                                const long long nx = x + nb.dx, ny = y + nb.dy, nz = z + nb.dz;
                                if (nx < 0 || ny < 0 || nz < 0 || nx >= gx || ny >= gy || nz >= gz) continue;
                            }
                            const std::uint32_t j = place[id + nb.offset];
                            // Unreached neighbours hold n or more, so this one test drops them
                            // together with later ones.
                            if (j >= k) continue;
                            if (best == k || cost[j] < cost[best] || (cost[j] == cost[best] && j < best)) {
                                best = j;
                                bestSquared = nb.squared;
                            }
                        }
                    };
                    consider(faces, faceCount);
                    // A face neighbour wins even where a diagonal one costs less.
                    if (best == k) consider(others, otherCount);
                    out.from[k] = best;
                    out.squared[k] = static_cast<std::uint8_t>(bestSquared);
                }
            }
    });
    return out;
}

}  // namespace velidor::host
