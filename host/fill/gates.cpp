/*
 * Turns gate positions in mm into voxel coordinates on the part. Each gate is moved into the
 * grid's frame, matched to the part voxel with the nearest cube by a full scan, checked against
 * the reach limit, and added unless that voxel is already listed. One gate out of reach ends the
 * whole call with an error, so no partial list is returned.
 */
#include "fill/gates.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text_format.h"
#include "read/part_mesh.h"

namespace velidor::host {

namespace {

// With no part voxel to find, the distance stays infinite and snapGates refuses the gate.
struct Nearest {
    std::size_t id = 0;
    double distance = std::numeric_limits<double>::infinity();  // mm
    double point[3] = {0, 0, 0};                                  // nearest point of that voxel, mm
};

// The part voxel whose cube lies nearest to p, by a pass over the grid.
Nearest nearestPartVoxel(const VoxelPart& part, const double p[3]) {
    const GridPlan& g = part.grid;
    Nearest best;
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        if (part.voxels[id] == kOutsideByte) continue;
        const std::array<std::size_t, 3> c = g.coordinates(id);
        double squared = 0.0, q[3];
        for (int k = 0; k < 3; ++k) {
            const double lo = g.origin[k] + static_cast<double>(c[k]) * g.voxelSize;
            // The nearest point of a cube is p clamped on each axis. With origin 0, edge 0.5 and c
            // = 4 the cube spans 2.0 to 2.5: p = 2.7 gives 2.5 and adds 0.04, while p = 2.2 adds
            // nothing.
            q[k] = std::clamp(p[k], lo, lo + g.voxelSize);
            squared += (p[k] - q[k]) * (p[k] - q[k]);
        }
        const double d = std::sqrt(squared);
        // Strictly less, so the lowest id keeps a tie.
        if (d < best.distance) {
            best.distance = d;
            best.id = id;
            std::copy(q, q + 3, best.point);
        }
    }
    return best;
}

}  // namespace

std::vector<std::array<unsigned int, 3>> snapGates(const std::vector<std::array<double, 3>>& gates,
                                                   const VoxelPart& part) {
    std::vector<std::array<unsigned int, 3>> snapped;
    const GridPlan& g = part.grid;
    for (const auto& gate : gates) {
        // Gates come in the file's frame; the grid may stand in a turned one.
        const Nearest n = nearestPartVoxel(part, g.frame.toAnalysis(gate).data());
        if (!(n.distance <= kGateReachVoxels * g.voxelSize)) {
            const std::array<double, 3> nearest = g.frame.toFile(n.point);
            throw InputError(format("gate at %g,%g,%g mm is not on the part: ", gate[0], gate[1], gate[2]) +
                             format("the nearest point of the part is (%.3f, %.3f, %.3f) mm, ", nearest[0],
                                    nearest[1], nearest[2]) +
                             format("%.3g mm away", n.distance));
        }
        const std::array<std::size_t, 3> c = g.coordinates(n.id);
        const std::array<unsigned int, 3> at = {static_cast<unsigned int>(c[0]), static_cast<unsigned int>(c[1]),
                                                static_cast<unsigned int>(c[2])};
        // Merged gates make the result shorter than the input, so an index into one need not fit
        // the other.
        if (std::find(snapped.begin(), snapped.end(), at) == snapped.end()) snapped.push_back(at);
    }
    return snapped;
}

}  // namespace velidor::host
