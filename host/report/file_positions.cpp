/*
 * Turns boxes and points from the analysis frame into the part file's frame just before they are
 * printed or written as JSON.
 */
#include "report/file_positions.h"

#include "base/text_format.h"

namespace velidor::host {

std::string extentText(const GridPlan& grid, const Extent& found) {
    if (found.empty) return "-";
    const Extent e = fileExtent(grid, found);
    return format("(%.2f, %.2f, %.2f) to ", e.lo[0], e.lo[1], e.lo[2]) +
           format("(%.2f, %.2f, %.2f) mm", e.hi[0], e.hi[1], e.hi[2]);
}

void writeExtent(JsonWriter& json, const char* key, const GridPlan& grid, const Extent& found) {
    const Extent e = fileExtent(grid, found);
    json.beginObject(key);
    // The turned box is the one tested, so fileExtent has to keep an empty box empty. The key is
    // written even then.
    if (!e.empty) {
        json.point("min", e.lo);
        json.point("max", e.hi);
    }
    json.endObject();
}

void writePosition(JsonWriter& json, const char* key, const GridPlan& grid, const std::array<double, 3>& p) {
    json.point(key, grid.frame.toFile(p).data());
}

}  // namespace velidor::host
