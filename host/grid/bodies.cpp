/*
 * Splits the part into connected pieces by flood fill and counts the reached voxels in each. One
 * byte per grid voxel holds both the visit state and the reached flag, so a single pass yields
 * size, reached count and extent. An explicit stack replaces recursion, whose depth would grow
 * with the body.
 */
#include "grid/bodies.h"

#include <algorithm>
#include <array>

namespace velidor::host {

std::vector<Body> findBodies(const VoxelPart& part, const std::vector<unsigned int>& reached) {
    const GridPlan& g = part.grid;
    // 0 outside, 1 part not yet seen, 2 seen; bit 2 marks reached voxels.
    std::vector<unsigned char> mark(part.voxels.size(), 0);
    for (std::size_t id = 0; id < mark.size(); ++id) mark[id] = part.voxels[id] != kOutsideByte;
    // Ids outside the grid or the part are ignored, and a repeated id sets the same bit again, so
    // it counts once.
    for (const unsigned int id : reached)
        if (id < mark.size() && mark[id] != 0) mark[id] |= 4;
    const std::size_t steps[6] = {1, static_cast<std::size_t>(g.gridX), g.layerSize(), 1,
                                  static_cast<std::size_t>(g.gridX), g.layerSize()};
    std::vector<Body> bodies;
    std::vector<std::size_t> stack;
    for (std::size_t seed = 0; seed < mark.size(); ++seed) {
        if ((mark[seed] & 3) != 1) continue;
        Body body;
        // Bit 2 must survive the change of state, as it is read when the voxel is popped: 5
        // (unseen, reached) becomes 6. Marking before the push keeps a voxel from being stacked
        // twice.
        mark[seed] = static_cast<unsigned char>((mark[seed] & 4) | 2);
        stack.push_back(seed);
        while (!stack.empty()) {
            const std::size_t id = stack.back();
            stack.pop_back();
            ++body.voxels;
            body.voxelsReached += (mark[id] & 4) != 0;
            const std::array<double, 3> p = g.centre(id);
            grow(body.extent, p.data(), 0.5 * g.voxelSize);
            // Part voxels never touch the grid border (kGridMargin), so the
            // six neighbours of a part voxel lie inside the grid.
            for (int k = 0; k < 6; ++k) {
                const std::size_t n = k < 3 ? id + steps[k] : id - steps[k];
                if ((mark[n] & 3) != 1) continue;
                mark[n] = static_cast<unsigned char>((mark[n] & 4) | 2);
                stack.push_back(n);
            }
        }
        bodies.push_back(body);
    }
    // Seeds rise in id, so the stable sort leaves equal bodies ordered by lowest voxel id.
    std::stable_sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.voxels > b.voxels; });
    return bodies;
}

}  // namespace velidor::host
