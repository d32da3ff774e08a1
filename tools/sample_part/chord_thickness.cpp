/*
 * Measures part thickness and marks boundary voxels on a flat byte array indexed x + nx * y + nx *
 * ny * z. Both functions take a non-zero byte as part, so either may run first. One walks runs of
 * part voxels along the three axes and keeps the shortest, the other looks at the six face
 * neighbours and rewrites the array.
 */
#include "sample_part.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace velidor::sample {

std::vector<float> chordThickness(const std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ,
                                  double voxelSize) {
    const std::size_t nx = static_cast<std::size_t>(gridX), ny = static_cast<std::size_t>(gridY),
                      nz = static_cast<std::size_t>(gridZ);
    // The maximum only seeds the minimum: a part voxel lies in a run along each axis, so it gets
    // replaced. Outside voxels keep it and are skipped below.
    std::vector<int> shortest(voxels.size(), std::numeric_limits<int>::max());
    // One pass per axis: every run of part voxels along the axis writes its length into its voxels.
    const std::size_t strides[3] = {1, nx, nx * ny};
    const std::size_t lengths[3] = {nx, ny, nz};
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t stride = strides[axis], length = lengths[axis];
        // With nx = 4 and ny = 3, the y axis has stride 4 and length 3: starts 0 to 3 and 12 to 15
        // pass, while start 4 gives 1 and is skipped.
        for (std::size_t start = 0; start < voxels.size(); ++start) {
            // A line starts where the coordinate along the axis is 0.
            if ((start / stride) % length != 0) continue;
            std::size_t i = 0;
            while (i < length) {
                if (voxels[start + i * stride] == kOutside) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < length && voxels[start + j * stride] != kOutside) ++j;
                const int run = static_cast<int>(j - i);
                for (std::size_t k = i; k < j; ++k) {
                    int& s = shortest[start + k * stride];
                    s = std::min(s, run);
                }
                i = j;
            }
        }
    }
    std::vector<float> thickness(voxels.size(), 0.0f);
    // A plate of 20 by 20 by 3 voxels keeps 3, which at voxelSize 0.25 gives 0.75.
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] != kOutside) thickness[i] = static_cast<float>(shortest[i] * voxelSize);
    return thickness;
}

void markSurface(std::vector<unsigned char>& voxels, int gridX, int gridY, int gridZ) {
    const std::size_t nx = static_cast<std::size_t>(gridX), nxy = nx * static_cast<std::size_t>(gridY);
    auto solid = [&](int x, int y, int z) {
        // The range check comes before the index, since a negative coordinate would become a huge
        // unsigned value.
        if (x < 0 || y < 0 || z < 0 || x >= gridX || y >= gridY || z >= gridZ) return false;
        return voxels[static_cast<std::size_t>(x) + nx * y + nxy * z] != kOutside;
    };
    std::vector<unsigned char> out(voxels.size(), kOutside);
    for (int z = 0; z < gridZ; ++z)
        for (int y = 0; y < gridY; ++y)
            for (int x = 0; x < gridX; ++x) {
                if (!solid(x, y, z)) continue;
                // In a solid block of 3 by 3 by 3 voxels the centre alone is inner.
                const bool inner = solid(x - 1, y, z) && solid(x + 1, y, z) && solid(x, y - 1, z) &&
                                   solid(x, y + 1, z) && solid(x, y, z - 1) && solid(x, y, z + 1);
                out[static_cast<std::size_t>(x) + nx * y + nxy * z] = inner ? kInterior : kSurface;
            }
    voxels.swap(out);
}

}  // namespace velidor::sample
