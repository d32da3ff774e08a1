#include "weldlines/neighbour_offsets.h"

namespace velidor {

int buildNeighbourOffsets(std::int64_t gridX, std::int64_t gridXY, std::int64_t (&offsets)[26]) {
    int count = 0;
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                const std::int64_t offset = dz * gridXY + dy * gridX + dx;
                if (offset == 0) continue;  // the centre, and in a 1-wide grid more than it
                offsets[count++] = offset;
            }
        }
    }
    for (int k = count; k < 26; ++k) offsets[k] = 0;
    return count;
}

}  // namespace velidor
