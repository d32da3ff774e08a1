// Demo host: builds the sample housing in memory and runs every analysis the
// library offers through its public interface, printing a short report.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "VelidorInteractiveSolver.h"
#include "report.h"
#include "fixtures/sample_part.h"

int main() {
    namespace api = VelidorInteractiveSolver;
    const double voxelSize = 0.25;  // mm
    const auto start = std::chrono::steady_clock::now();
    // 200 x 160 x 120 voxels of 0.25 mm make a grid of 50 x 40 x 30 mm.
    velidor::sample::SamplePart part = velidor::sample::makeHousing(200, 160, 120, voxelSize);
    const float nominalWall = static_cast<float>(part.wallThickness);

    char line[200];
    // The factor 100.0 comes first so that the share is computed in double; an integer division
    // would give 0 for a partly filled grid.
    std::snprintf(line, sizeof line,
                  "Sample part: ribbed housing with boss and hole\n"
                  "  grid %d x %d x %d voxels of %.3g mm, %d part voxels (%.1f %%)\n"
                  "  mesh %d triangles, %d vertices\n",
                  part.gridX, part.gridY, part.gridZ, voxelSize, part.partVoxelCount,
                  100.0 * part.partVoxelCount / static_cast<double>(part.voxels.size()), part.triangleCount(),
                  part.vertexCount());
    std::cout << line;

    int gridSize[3] = {part.gridX, part.gridY, part.gridZ};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, part.voxels, part.origin, part.voxelSize, part.triangleCount(),
                                    part.vertexCount(), part.triangleVertexIds.data(), part.vertexCoords.data());
    // Without a handle no report can run, and there is nothing to release yet.
    if (inspectors == nullptr) {
        std::cerr << "velidor_demo: the library refused the sample part\n";
        return 1;
    }
    velidor::demo::reportThickness(std::cout, inspectors, part, nominalWall);
    velidor::demo::reportDraftAngle(std::cout, inspectors, 1.0);
    velidor::demo::reportUndercuts(std::cout, inspectors);
    velidor::demo::reportKnifeEdges(std::cout, inspectors, part);
    // The fill and weld-line reports work from the part itself, so the handle can go before them.
    api::ReleaseMouldingInspectors(inspectors);
    velidor::demo::reportFill(std::cout, part, nominalWall);
    // This report takes the wall in voxels, not in mm: a 2 mm wall at 0.25 mm per voxel would be
    // passed as 8.
    velidor::demo::reportWeldLines(std::cout, part, nominalWall / voxelSize);

    // The total covers building the part and printing as well as the analyses.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::snprintf(line, sizeof line, "Total time: %.2f s\n", seconds);
    std::cout << line;
    return 0;
}
