#include "strip/seed_front.h"

#include <cstdint>
#include <cstdlib>

#include "strip/fill_front.h"

namespace velidor {

namespace {

// Walks the line along `axis` whose other coordinates are those of `fixed`.
void walkLine(VoxelMeshStrip& s, const VoxelGrid& g, int axis, const int fixed[3]) {
    int c[3] = {fixed[0], fixed[1], fixed[2]};
    bool seeded = false;
    for (int i = 1; i < g.size(axis); ++i) {
        c[axis] = i;
        if (!g.holds(c[0], c[1], c[2])) return;  // a line beside the grid meets nothing
        const std::int32_t id = g.idOf(c[0], c[1], c[2]);
        const unsigned char byte = s.voxels[id];
        if (!isPartByte(byte)) continue;
        seedVoxel(s, id);
        if (byte > kPartByte && seeded) return;
        seeded = true;
        if (static_cast<double>(s.front.size()) > 0.5 * s.referenceThickness) return;
    }
}

}  // namespace

void seedVoxel(VoxelMeshStrip& s, std::int32_t id) {
    evaluateVoxel(s, id);
    s.front.push(FrontNode{s.voxelFill[static_cast<std::size_t>(id)].fillCost, id});
    s.voxelFill[static_cast<std::size_t>(id)].fillDistance = 1.0f;
}

void seedGates(VoxelMeshStrip& s, const unsigned int* gates, int gateValueCount) {
    s.front.clear();
    if (gates == nullptr || gateValueCount <= 0) return;
    for (std::int64_t k = 0; k + 2 < gateValueCount; k += 3) {
        const std::int32_t id = s.grid.wrappingIdOf(gates[k], gates[k + 1], gates[k + 2]);
        if (!s.grid.holdsId(id)) continue;
        if ((s.flagsOf(id) & kPartFlag) == 0) continue;
        seedVoxel(s, id);
    }
}

void seedFallback(VoxelMeshStrip& s) {
    const VoxelGrid& g = s.grid;
    // A grid without a voxel seeds nothing; its other sides may still be long
    // enough for the plane search to spend seconds on rows of width 0.
    if (g.voxelCount == 0) return;
    const int axis = s.projectionAxis;
    const int centre[3] = {g.gridX / 2, g.gridY / 2, g.gridZ / 2};

    walkLine(s, g, axis, centre);
    if (!s.front.empty()) return;

    // Of the two other axes the one with the smaller size; the later one on a tie.
    const int a1 = axis == 0 ? 1 : 0;
    const int a2 = axis == 2 ? 1 : 2;
    const int searchAxis = g.size(a1) < g.size(a2) ? a1 : a2;

    int best = 10000;
    bool found = false;
    int c[3] = {centre[0], centre[1], centre[2]};
    // z outermost, then y, then x; the coordinate off the plane stays at the centre.
    const int zFrom = (axis == 2 || searchAxis == 2) ? 1 : centre[2];
    const int zTo = (axis == 2 || searchAxis == 2) ? g.size(2) - 1 : centre[2];
    const int yFrom = (axis == 1 || searchAxis == 1) ? 1 : centre[1];
    const int yTo = (axis == 1 || searchAxis == 1) ? g.size(1) - 1 : centre[1];
    const int xFrom = (axis == 0 || searchAxis == 0) ? 1 : centre[0];
    const int xTo = (axis == 0 || searchAxis == 0) ? g.size(0) - 1 : centre[0];
    for (c[2] = zFrom; c[2] <= zTo; ++c[2]) {
        for (c[1] = yFrom; c[1] <= yTo; ++c[1]) {
            for (c[0] = xFrom; c[0] <= xTo; ++c[0]) {
                if (!g.holds(c[0], c[1], c[2])) continue;
                if (!isPartByte(s.voxels[g.idOf(c[0], c[1], c[2])])) continue;
                found = true;
                const int d = c[searchAxis] - centre[searchAxis];
                if (std::abs(d) < std::abs(best)) best = d;
            }
        }
    }
    if (!found) return;
    int line[3] = {centre[0], centre[1], centre[2]};
    line[searchAxis] = centre[searchAxis] + best;
    walkLine(s, g, axis, line);
}

}  // namespace velidor
