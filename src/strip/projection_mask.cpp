#include "strip/projection_mask.h"

namespace velidor {

ProjectionMask::ProjectionMask(const VoxelGrid& g, int a)
    : grid(g),
      axis(a),
      axisLength(g.size(a)),
      // An empty grid has no columns (and nothing to divide by).
      cellCount(axisLength > 0 ? g.voxelCount / axisLength : 0),
      covered(static_cast<std::size_t>(cellCount)) {}

}  // namespace velidor
