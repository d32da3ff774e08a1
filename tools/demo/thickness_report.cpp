/*
 * Runs the wall-thickness inspection with limits scaled from the nominal wall, then prints the
 * count and share of each thickness class. The shares are taken over a number of examined voxels
 * that is counted here from the part's own grid, not asked of the library. The inspection has to
 * precede the count getters, which read its result from the handle.
 */
#include <chrono>
#include <cstdio>
#include <string>

#include "report.h"

namespace velidor::demo {

namespace {

void printClass(std::ostream& out, const char* name, int count, int examined) {
    char line[128];
    // A part with nothing to examine reports 0 % instead of dividing by zero; 25 of 200 gives 12.5
    // %.
    const double share = examined > 0 ? 100.0 * count / examined : 0.0;
    std::snprintf(line, sizeof line, "  %-22s %10d  %6.2f %%\n", name, count, share);
    out << line;
}

}  // namespace

void reportThickness(std::ostream& out, VelidorInteractiveSolver::MouldingInspectors* inspectors,
                     velidor::sample::SamplePart& part, float nominalWall) {
    namespace api = VelidorInteractiveSolver;
    const float t = nominalWall;
    const auto start = std::chrono::steady_clock::now();
    // The limits are not passed in ascending order: for a 2 mm wall they are 1.0, 1.6, 4.0, 2.6,
    // 0.6 and 6.0 mm.
    api::InspectThickness(inspectors, part.thickness.data(), 0.5f * t, 0.8f * t, 2.0f * t, 1.3f * t, 0.3f * t,
                          3.0f * t, t, 0.2f, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // Examined voxels are the part voxels off the first and last layers.
    const std::size_t layer = static_cast<std::size_t>(part.gridX) * part.gridY;
    int examined = 0;
    // Adding layer to i, rather than subtracting it from the size, keeps the unsigned bound from
    // wrapping on a very small grid. The comparison adds 1 for each voxel value of 240 or more.
    for (std::size_t i = layer; i + layer < part.voxels.size(); ++i) examined += part.voxels[i] >= 240;

    char head[160];
    std::snprintf(head, sizeof head, "Wall thickness (nominal %.3g mm, band +-20 %%): %d voxels examined, %.1f ms\n",
                  static_cast<double>(t), examined, ms);
    out << head;
    printClass(out, "far too thin", api::GetFarTooThinVoxelsCount(inspectors), examined);
    printClass(out, "too thin", api::GetTooThinVoxelsCount(inspectors), examined);
    printClass(out, "too thick", api::GetTooThickVoxelsCount(inspectors), examined);
    printClass(out, "far too thick", api::GetFarTooThickVoxelsCount(inspectors), examined);
    printClass(out, "extremely thin", api::GetExtermeThinVoxelsCount(inspectors), examined);
    printClass(out, "extremely thick", api::GetExtremeThickVoxelsCount(inspectors), examined);
    printClass(out, "outside nominal band", api::GetLargeWallVariationVoxelsCount(inspectors), examined);
}

}  // namespace velidor::demo
