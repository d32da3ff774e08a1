/*
 * Runs the knife-edge inspection on an existing inspector handle, times it, and prints a summary
 * by gap width. The inspection comes first because the count and both getters read its result from
 * the handle, and the count then sizes the buffers those getters fill. The two buffers run in
 * parallel: width k belongs to the coordinate triple that starts at 3 * k.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "report.h"

namespace velidor::demo {

void reportKnifeEdges(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                      const velidor::sample::SamplePart& part) {
    namespace api = VelidorInteractiveSolver;
    const double threshold = 2.0 * part.voxelSize;
    const auto start = std::chrono::steady_clock::now();
    api::InspectKnifeEdges(inspectors, threshold);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const int count = api::GetKnifeEdgesCount(inspectors);
    std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(count));
    std::vector<float> widths(static_cast<std::size_t>(count));
    api::GetKnifeEdges(inspectors, xyz.data());
    api::GetKnifeEdgeValues(inspectors, widths.data());

    char line[200];
    std::snprintf(line, sizeof line, "Knife edges (gap up to %.3g mm): %d voxels, %.1f ms\n", threshold, count, ms);
    out << line;
    if (count == 0) return;

    // Gap widths come in steps of the march, so a few distinct values cover all.
    std::map<float, int> byWidth;
    for (float w : widths) ++byWidth[w];
    for (const auto& [width, n] : byWidth) {
        std::snprintf(line, sizeof line, "  gap %.3g mm: %d voxels\n", static_cast<double>(width), n);
        out << line;
    }
    // The map is sorted by key, so its first entry is the smallest width; the early return above
    // ensures there is one.
    const float narrowest = byWidth.begin()->first;
    out << "  narrowest at";
    int shown = 0;
    for (int k = 0; k < count && shown < 5; ++k) {
        // Exact float comparison works here because narrowest is a copy of one of these values.
        if (widths[static_cast<std::size_t>(k)] != narrowest) continue;
        std::snprintf(line, sizeof line, " (%u, %u, %u)", xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]);
        out << line;
        ++shown;
    }
    // With 7 voxels at the narrowest width, five are listed and the dots stand for the other two.
    out << (byWidth.begin()->second > shown ? " ...\n" : "\n");
}

}  // namespace velidor::demo
