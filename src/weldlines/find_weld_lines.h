// The weld-line finder: examined voxels whose fill value exceeds that of more
// than eleven sixteenths of their part neighbours.
#ifndef VELIDOR_WELDLINES_FIND_WELD_LINES_H
#define VELIDOR_WELDLINES_FIND_WELD_LINES_H

#include "weldlines/voxel_mesh_weld_lines.h"

namespace velidor {

// Inputs: weldLines with its grid, the caller's arrays (all non-null when
// examinedCount > 0) and neighbourOffsets/neighbourCount filled.
// Outputs: appends, in the order of examinedIds (a repeated id is listed again),
// each examined voxel above 240 with at least 16 part neighbours (240 and more)
// whose score min((lower part neighbours) * 8 / (part neighbours * 5.5),
// (lower neighbours above 240) * 8 / (neighbours above 240 * 5.5)), in double
// precision, is above 1; the score goes to weldScores as a float. "Lower" is a
// strict comparison of the widened float values, so NaN never counts. Ids
// outside 0..voxelCount-1, examined or reached through an offset, count as
// outside the part and are never read. Throws std::bad_alloc while a list grows.
void findWeldLines(VoxelMeshWeldLines& weldLines);

}  // namespace velidor

#endif  // VELIDOR_WELDLINES_FIND_WELD_LINES_H
