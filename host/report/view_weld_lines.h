// The weld and meld lines as the viewer draws them: segments over the drawn
// surface joining the surface cells each line's voxels show on.
#ifndef VELIDOR_HOST_REPORT_VIEW_WELD_LINES_H
#define VELIDOR_HOST_REPORT_VIEW_WELD_LINES_H

#include <string>
#include <vector>

#include "report/results.h"
#include "report/view_scene.h"

namespace velidor::host {

struct ViewSegment {
    float from[3], to[3];  // mm, just outside the drawn surface
    float line;            // index into Results::weld.lines
};

// Inputs: scene, results. Output: per weld line a tree of segments over its
// cells (each cell joined to a touching one reached before it); a line on
// one cell only gets a short mark there.
std::vector<ViewSegment> weldLineSegments(const ViewScene& scene, const Results& results);

// Input: segments. Output: little-endian float32 x0 y0 z0 x1 y1 z1 line per segment.
std::string segmentBytes(const std::vector<ViewSegment>& segments);

}  // namespace velidor::host

#endif
