/*
 * Fills the part from two gates and looks for the places where the flow fronts meet. The gates go
 * to the strip builder, whose fill order and fill costs are copied out and handed to the weld-line
 * finder together with an index from voxel to fill position. Each stage needs the one before it,
 * so a failure prints one line and ends the report. Both library handles are released as soon as
 * their results are copied.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "report.h"

namespace velidor::demo {


void reportWeldLines(std::ostream& out, velidor::sample::SamplePart& part, double referenceWall) {
    namespace api = VelidorInteractiveSolver;
    const auto start = std::chrono::steady_clock::now();

    // Two gates at opposite ends of the part, so that the fronts meet.
    const unsigned int gx = static_cast<unsigned int>(part.gridX);
    const unsigned int gxy = gx * static_cast<unsigned int>(part.gridY);
    auto isPart = [](unsigned char b) { return b >= 240; };
    // Voxel ids run along x, then y, then z, so the first part voxel lies in the lowest occupied
    // layer and the last in the highest.
    const std::size_t first =
        static_cast<std::size_t>(std::find_if(part.voxels.begin(), part.voxels.end(), isPart) - part.voxels.begin());
    // The reverse search yields the distance from the back: with 10 voxels and the last part voxel
    // at 7, the distance is 2 and 10 - 1 - 2 = 7. If no part voxel exists the subtraction wraps,
    // but the check below returns before the value is used.
    const std::size_t last =
        part.voxels.size() - 1 -
        static_cast<std::size_t>(std::find_if(part.voxels.rbegin(), part.voxels.rend(), isPart) - part.voxels.rbegin());
    if (first >= part.voxels.size()) {
        out << "Weld lines: the part has no voxel to gate\n";
        return;
    }
    std::vector<unsigned int> gates;
    for (std::size_t id : {first, last}) {
        const unsigned int v = static_cast<unsigned int>(id);
        // Splits the id into x, y, z: with gx = 200 and gxy = 32000, id 70405 becomes (5, 32, 2).
        gates.insert(gates.end(), {v % gx, (v % gxy) / gx, v / gxy});
    }
    Material material = velidor::sample::sampleMelt();
    int segmentCount = 0;
    // The last argument is the number of coordinates, 6 for two gates, not the number of gates.
    VoxelMeshStrip* strip = api::BuildStrip(part.voxels.data(), referenceWall, part.voxelSize, part.gridX,
                                            part.gridY, part.gridZ, part.thickness.data(), part.partVoxelCount,
                                            &material, 2.0, 2, segmentCount, gates.data(),
                                            static_cast<int>(gates.size()));
    if (strip == nullptr) {
        out << "Weld lines: no fill available (the fill solver built no strip)\n";
        return;
    }
    const std::size_t parts = static_cast<std::size_t>(part.partVoxelCount);
    const std::size_t segments = static_cast<std::size_t>(segmentCount > 0 ? segmentCount : 0);
    std::vector<double> thickness(segments), length(segments), width(segments), area(segments), cost(segments);
    std::vector<unsigned int> order(parts);
    std::vector<float> fillCost(parts);
    const bool filled = api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(),
                                      order.data(), fillCost.data());
    // The results are in local buffers now, so releasing here covers the failure return below too.
    api::ReleseStrip(strip);
    if (!filled) {
        out << "Weld lines: no fill available (the strip has no segment)\n";
        return;
    }

    // The value of voxel v sits at its position in the fill order.
    std::vector<unsigned int> valueIndex(part.voxels.size(), 0);
    for (std::size_t k = 0; k < parts; ++k) {
        // Inverts the order: if order starts 7, 3, then valueIndex[7] = 0 and valueIndex[3] = 1.
        // Ids outside the grid are skipped.
        if (order[k] < valueIndex.size()) valueIndex[order[k]] = static_cast<unsigned int>(k);
    }
    unsigned int weldCount = 0;
    // The call sets weldCount, which sizes the two buffers for the getter.
    VoxelMeshWeldLines* weldLines =
        api::CreateWeldLines(part.voxels.data(), part.gridX, part.gridY, part.gridZ, part.partVoxelCount,
                             order.data(), fillCost.data(), valueIndex.data(), weldCount);
    if (weldLines == nullptr) {
        out << "Weld lines: the finder refused the fill\n";
        return;
    }
    std::vector<unsigned int> ids(weldCount);
    std::vector<float> scores(weldCount);
    api::GetVoxelsOnWeldLines(weldLines, ids.data(), scores.data());
    api::ReleseWeldLines(weldLines);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    char line[200];
    std::snprintf(line, sizeof line,
                  "Weld lines (fill from 2 gates, %d strip segments): %u voxels (%.2f %% of the part), %.1f ms\n",
                  segmentCount, weldCount, parts > 0 ? 100.0 * weldCount / static_cast<double>(parts) : 0.0, ms);
    out << line;
    if (weldCount > 0) {
        // On equal scores max_element returns the first, so the printed voxel is the one with the
        // lowest position in the list.
        const auto best = std::max_element(scores.begin(), scores.end()) - scores.begin();
        const unsigned int id = ids[static_cast<std::size_t>(best)];
        std::snprintf(line, sizeof line, "  highest score %.3f at voxel (%u, %u, %u)\n",
                      static_cast<double>(scores[static_cast<std::size_t>(best)]), id % gx, (id % gxy) / gx,
                      id / gxy);
        out << line;
    }
}

}  // namespace velidor::demo
