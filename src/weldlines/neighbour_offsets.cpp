#include "weldlines/neighbour_offsets.h"

#include "geometry/voxel_grid.h"

namespace velidor {

int buildNeighbourOffsets(std::int64_t gridX, std::int64_t gridXY, std::int64_t (&offsets)[26]) {
    const CubeOffsets cube = cubeOffsets(gridX, gridXY);
    int count = 0;
    for (std::int64_t offset : cube.offset) {
        if (offset == 0) continue;  // the centre, and in a 1-wide grid more than it
        offsets[count++] = offset;
    }
    for (int k = count; k < 26; ++k) offsets[k] = 0;
    return count;
}

}  // namespace velidor
