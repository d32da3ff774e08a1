/*
 * Runs the undercut inspection once for all three pull axes, then prints one row per axis. The
 * percentages arrive together in one array, while the counts are fetched axis by axis with the
 * same index.
 */
#include <chrono>
#include <cstdio>

#include "report.h"

namespace velidor::demo {

void reportUndercuts(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors) {
    namespace api = VelidorInteractiveSolver;
    const auto start = std::chrono::steady_clock::now();
    api::InspectUndercuts(inspectors);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // Zeros give the rows defined values to print even if a slot is not written.
    double percentages[3] = {0.0, 0.0, 0.0};
    api::GetUndercutPrecentage(inspectors, percentages);
    char line[160];
    std::snprintf(line, sizeof line, "Undercuts (per pull axis; rows leaving the part twice or more): %.1f ms\n", ms);
    out << line;
    const char* names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        std::snprintf(line, sizeof line, "  pull along %s  %10d voxels  %6.2f %% of exiting rows\n", names[axis],
                      api::GetUndercutsCount(inspectors, axis), percentages[axis]);
        out << line;
    }
}

}  // namespace velidor::demo
