/*
 * Builds bounding boxes from voxel centres and carries points and boxes from the grid's analysis
 * frame to the file's frame. Boxes grow one voxel cube at a time, with the empty flag telling a
 * fresh box from one that really touches the origin.
 */
#include "grid/extent.h"

#include <algorithm>
#include <array>

namespace velidor::host {

void voxelCentre(const GridPlan& grid, unsigned int id, double out[3]) {
    const std::array<double, 3> c = grid.centre(id);
    for (int k = 0; k < 3; ++k) out[k] = c[k];
}

void fileCentre(const GridPlan& grid, unsigned int id, double out[3]) {
    const std::array<double, 3> c = grid.frame.toFile(grid.centre(id));
    for (int k = 0; k < 3; ++k) out[k] = c[k];
}

Extent fileExtent(const GridPlan& grid, const Extent& extent) {
    if (!grid.frame.turned || extent.empty) return extent;
    Extent turned;
    turned.empty = false;
    grid.frame.boxToFile(extent.lo, extent.hi, turned.lo, turned.hi);
    return turned;
}

void grow(Extent& extent, const double p[3], double half) {
    for (int k = 0; k < 3; ++k) {
        // The first cube replaces the zero bounds, which would otherwise pull the box to the
        // origin. With half 0.5, centres 10 and 11 give 9.5 to 11.5.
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
    // Without ids the box is still marked empty.
    return extent;
}

}  // namespace velidor::host
