#include "strip/projection_mask.h"

namespace velidor {

namespace {
int sizeAlong(int gridX, int gridY, int gridZ, int axis) { return axis == 0 ? gridX : axis == 1 ? gridY : gridZ; }
}  // namespace

ProjectionMask::ProjectionMask(int gx, int gy, int gz, int a)
    : gridX(gx),
      gridY(gy),
      gridZ(gz),
      axis(a),
      axisLength(sizeAlong(gx, gy, gz, a)),
      // An empty grid has no columns (and nothing to divide by).
      cellCount(axisLength > 0 ? gx * gy * gz / axisLength : 0),
      covered(static_cast<std::size_t>(cellCount)) {}

}  // namespace velidor
