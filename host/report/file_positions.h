// Findings are kept in the analysis frame (turned for a pull direction); the
// reports give them in the part file's frame, through these.
#ifndef VELIDOR_HOST_REPORT_FILE_POSITIONS_H
#define VELIDOR_HOST_REPORT_FILE_POSITIONS_H

#include <array>
#include <string>

#include "base/json_writer.h"
#include "grid/extent.h"
#include "grid/grid_plan.h"

namespace velidor::host {

// Inputs: grid, a box in its analysis frame. Output: "(x, y, z) to (x, y, z) mm"
// in the file's frame, or "-" for an empty box.
std::string extentText(const GridPlan& grid, const Extent& found);

// Inputs: json, key, grid, a box in its analysis frame. Output: {"min": [...],
// "max": [...]} in the file's frame, {} for an empty box.
void writeExtent(JsonWriter& json, const char* key, const GridPlan& grid, const Extent& found);

// Inputs: json, key, grid, a point in its analysis frame, mm. Output: the point
// in the file's frame.
void writePosition(JsonWriter& json, const char* key, const GridPlan& grid, const std::array<double, 3>& p);

}  // namespace velidor::host

#endif
