#include "grid/extent.h"

#include <algorithm>
#include <array>

namespace velidor::host {

void voxelCentre(const GridPlan& grid, unsigned int id, double out[3]) {
    const std::array<double, 3> c = grid.centre(id);
    for (int k = 0; k < 3; ++k) out[k] = c[k];
}

void grow(Extent& extent, const double p[3], double half) {
    for (int k = 0; k < 3; ++k) {
        extent.lo[k] = extent.empty ? p[k] - half : std::min(extent.lo[k], p[k] - half);
        extent.hi[k] = extent.empty ? p[k] + half : std::max(extent.hi[k], p[k] + half);
    }
    extent.empty = false;
}

Extent voxelExtent(const GridPlan& grid, const std::vector<unsigned int>& ids) {
    Extent extent;
    for (const unsigned int id : ids) {
        double p[3];
        voxelCentre(grid, id, p);
        grow(extent, p, 0.5 * grid.voxelSize);
    }
    return extent;
}

}  // namespace velidor::host
