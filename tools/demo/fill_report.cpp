/*
 * Picks a gate on the part's floor, has the library build a strip from it and prints the build
 * time, the strip's total length and area and the range of fill costs. Standard output is diverted
 * during the build to capture the library's line. Once built, the strip is released on both the
 * empty and the normal path.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "report.h"

namespace velidor::demo {

void reportFill(std::ostream& out, velidor::sample::SamplePart& part, float nominalWall) {
    namespace api = VelidorInteractiveSolver;
    Material material = velidor::sample::sampleMelt();
    // Gate: the lowest floor voxel below the middle of the grid.
    unsigned int gate[3] = {static_cast<unsigned int>(part.gridX / 2), static_cast<unsigned int>(part.gridY / 2), 0};
    // The first part voxel going up the middle column becomes the gate. For a 40 x 32 grid that
    // column is (20, 16); if it holds no part voxel, z stays 0.
    for (int z = 0; z < part.gridZ; ++z) {
        // Widened to size_t before multiplying, so a large grid does not overflow int.
        const std::size_t id = gate[0] + static_cast<std::size_t>(part.gridX) * (gate[1] + static_cast<std::size_t>(part.gridY) * z);
        if (part.voxels[id] >= 240) {
            gate[2] = static_cast<unsigned int>(z);
            break;
        }
    }
    // The wall in voxels: 2 mm at a voxel size of 0.5 mm gives 4.
    const double referenceThickness = nominalWall / part.voxelSize;
    const double injectionTime = 1.5;  // s

    // The library prints the freeze-off temperature; catch the line to report it.
    std::ostringstream libraryLine;
    // The old buffer has to be put back on every way out: libraryLine is local, and std::cout
    // would otherwise keep a pointer to a destroyed buffer.
    std::streambuf* previous = std::cout.rdbuf(libraryLine.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    int segmentCount = 0;
    VoxelMeshStrip* strip = nullptr;
    try {
        strip = api::BuildStrip(part.voxels.data(), referenceThickness, part.voxelSize, part.gridX, part.gridY,
                                part.gridZ, part.thickness.data(), part.partVoxelCount, &material, injectionTime, 2,
                                segmentCount, gate, 3);
    } catch (...) {
        std::cout.rdbuf(previous);
        throw;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout.rdbuf(previous);
    std::string freezeLine = libraryLine.str();
    while (!freezeLine.empty() && freezeLine.back() == '\n') freezeLine.pop_back();

    char line[200];
    std::snprintf(line, sizeof line, "Fill from gate (%u, %u, %u), injection %.2g s, along z: %.1f ms\n", gate[0],
                  gate[1], gate[2], injectionTime, ms);
    out << line;
    if (strip == nullptr) {
        out << "  the library built no strip\n";
        return;
    }
    out << "  " << freezeLine << " (deg C)\n";
    const std::size_t n = static_cast<std::size_t>(segmentCount);
    const std::size_t parts = static_cast<std::size_t>(part.partVoxelCount);
    // GetStrip gets no lengths: the first five arrays need one entry per segment, order and
    // fillCost one per part voxel.
    std::vector<double> thickness(n), length(n), width(n), area(n), cost(n);
    std::vector<unsigned int> order(parts);
    std::vector<float> fillCost(parts);
    if (!api::GetStrip(strip, thickness.data(), length.data(), width.data(), area.data(), cost.data(), order.data(),
                       fillCost.data())) {
        out << "  the strip has no segments\n";
        api::ReleseStrip(strip);
        return;
    }
    double totalLength = 0.0, totalArea = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        totalLength += length[k];
        totalArea += area[k];
    }
    // Both iterators are dereferenced below, which needs at least one part voxel.
    const auto range = std::minmax_element(fillCost.begin(), fillCost.end());
    std::snprintf(line, sizeof line,
                  "  %d segments, strip length %.1f mm, projected area %.1f mm^2\n"
                  "  fill cost %.4g to %.4g over %d voxels\n",
                  segmentCount, totalLength, totalArea, static_cast<double>(*range.first),
                  static_cast<double>(*range.second), part.partVoxelCount);
    out << line;
    api::ReleseStrip(strip);
}

}  // namespace velidor::demo
