/*
 * Gives each part voxel the diameter, in mm, of the largest ball centred in the part that covers
 * it, plus half a voxel. Depths become radii in voxel units, a neighbour test drops balls lying
 * inside another, and the remaining balls are painted over the grid in parallel. Painting only
 * raises values, so neither the order of the balls nor the number of threads changes the result.
 * Voxels outside the part stay 0.
 */
#include "thickness/sphere_thickness.h"

#include "base/worker_threads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <thread>

namespace velidor::host {

namespace {

struct Ball {
    int x, y, z;
    float radius;  // voxel units
};

}  // namespace

std::vector<float> sphereThickness(const std::vector<unsigned char>& voxels, const std::vector<float>& depth,
                                   int gridX, int gridY, int gridZ, double voxelSize, int threads) {
    const std::size_t gx = gridX, gxy = static_cast<std::size_t>(gridX) * gridY;
    const float inverse = static_cast<float>(1.0 / voxelSize);
    std::vector<float> radius(voxels.size(), 0.0f);
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] != 0) radius[i] = std::max(depth[i] * inverse, 0.0f);

    // Only balls that no neighbour's ball contains can raise a thickness: the
    // ridge of the distance field. The others are skipped, which keeps the
    // painting near linear in the part volume.
    std::vector<std::vector<Ball>> ballsByZ(gridZ);
    // The border layers are left out because the neighbour test reads one voxel to every side; a
    // part voxel there casts no ball but can still be painted.
    for (int z = 1; z + 1 < gridZ; ++z)
        for (int y = 1; y + 1 < gridY; ++y)
            for (int x = 1; x + 1 < gridX; ++x) {
                const std::size_t id = x + gx * y + gxy * z;
                if (voxels[id] == 0) continue;
                const float r = radius[id];
                bool contained = false;
                for (int dz = -1; dz <= 1 && !contained; ++dz)
                    for (int dy = -1; dy <= 1 && !contained; ++dy)
                        for (int dx = -1; dx <= 1 && !contained; ++dx) {
                            if (dx == 0 && dy == 0 && dz == 0) continue;
                            const std::size_t n = id + dx + gx * dy + gxy * dz;
                            const float step = std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
                            // A ball holds another when its radius is at least the other's plus
                            // the distance between centres: for r = 2, a face neighbour of 3 holds
                            // it, an edge neighbour needs about 3.41. The small tolerance absorbs
                            // rounding.
                            contained = radius[n] > r && radius[n] >= r + step - 1e-3f;
                        }
                if (!contained) ballsByZ[z].push_back({x, y, z, r});
            }

    std::vector<float> thickness(voxels.size(), 0.0f);
    const float twoSize = static_cast<float>(2.0 * voxelSize);
    // Starting from its own ball gives a voxel whose ball was skipped a value before painting.
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] != 0) thickness[i] = radius[i] * twoSize;

    // Each worker paints its own band of z layers, so no two write one voxel.
    auto paint = [&](int zBegin, int zEnd) {
        for (int cz = 0; cz < gridZ; ++cz)
            for (const Ball& ball : ballsByZ[cz]) {
                const int reach = static_cast<int>(std::floor(ball.radius));
                // A ball reaching across several bands is clipped to each, so every worker goes
                // through the whole list.
                const int z0 = std::max(ball.z - reach, zBegin), z1 = std::min(ball.z + reach, zEnd - 1);
                if (z0 > z1) continue;
                const float value = ball.radius * twoSize;
                const float r2 = ball.radius * ball.radius;
                for (int z = z0; z <= z1; ++z) {
                    const float dz2 = static_cast<float>((z - ball.z) * (z - ball.z));
                    for (int y = std::max(ball.y - reach, 0); y <= std::min(ball.y + reach, gridY - 1); ++y) {
                        const float dyz2 = dz2 + static_cast<float>((y - ball.y) * (y - ball.y));
                        if (dyz2 > r2) continue;
                        // Half the chord of the ball along this row: radius 2.5 at two rows off
                        // centre leaves sqrt(6.25 - 4) = 1.5, so one voxel either side.
                        const int span = static_cast<int>(std::floor(std::sqrt(r2 - dyz2)));
                        const std::size_t row = gx * y + gxy * z;
                        for (int x = std::max(ball.x - span, 0); x <= std::min(ball.x + span, gridX - 1); ++x) {
                            float& t = thickness[row + x];
                            if (voxels[row + x] != 0 && t < value) t = value;
                        }
                    }
                }
            }
    };
    parallelSlices(std::max(1, threads), gridZ, [&](long long z0, long long z1) { paint(static_cast<int>(z0), static_cast<int>(z1)); });

    const float half = static_cast<float>(0.5 * voxelSize);
    // Added once, after the maxima are settled: radius 2 at a 0.5 mm voxel gives 2 + 0.25 = 2.25
    // mm.
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] != 0) thickness[i] += half;
    return thickness;
}

}  // namespace velidor::host
