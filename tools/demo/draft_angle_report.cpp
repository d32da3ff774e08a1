/*
 * Times one draft angle inspection and prints, for each pull axis, the number of low-draft
 * triangles and their share of the surface. The inspection runs before the getters, which read its
 * results per axis.
 */
#include <chrono>
#include <cstdio>

#include "report.h"

namespace velidor::demo {

void reportDraftAngle(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                      double thresholdDegrees) {
    namespace api = VelidorInteractiveSolver;
    const auto start = std::chrono::steady_clock::now();
    api::InspectDraftAngle(inspectors, thresholdDegrees);
    // The clock is read before any output is formatted, so printing stays out of the time.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    char line[160];
    std::snprintf(line, sizeof line, "Draft angle (faces below %.3g degrees per pull axis): %.1f ms\n",
                  thresholdDegrees, ms);
    out << line;
    const char* names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        // axis indexes both names and the getters: 0 is x, 1 is y, 2 is z.
        std::snprintf(line, sizeof line, "  pull along %s  %10d triangles  %6.2f %% of the surface\n", names[axis],
                      api::GetLowDraftAngleCount(inspectors, axis),
                      api::GetLowDraftAnglePrecentage(inspectors, axis));
        out << line;
    }
}

}  // namespace velidor::demo
