// One run of the host: part file in, every analysis's results out.
#ifndef VELIDOR_TOOLS_VELIDOR_ANALYSE_H
#define VELIDOR_TOOLS_VELIDOR_ANALYSE_H

#include <array>
#include <string>
#include <vector>

#include "estimates.h"
#include "extent.h"
#include "mesh_topology.h"
#include "options.h"
#include "part_mesh.h"
#include "progress.h"
#include "voxelize.h"

namespace velidor::host {

struct VoxelList {
    std::string name;
    std::vector<unsigned int> ids;
    Extent extent;
};

struct WeldRegion {
    int voxelCount = 0;
    float maxScore = 0.0f;
    Extent extent;
};

struct Segment {
    double thickness, length, width, area, cost;
};

struct Results {
    // The part as read.
    std::string source;
    PartMesh mesh;  // wound outward
    MeshTopology topology;
    double meshLo[3] = {0, 0, 0}, meshHi[3] = {0, 0, 0};

    // The grid.
    VoxelPart part;
    double voxelVolume = 0.0;                 // mm^3
    std::array<double, 3> projectedArea{};    // mm^2 along x, y, z

    // Wall thickness.
    std::vector<float> thickness;             // per voxel, mm
    float nominalThickness = 0.0f;            // median over the part
    float thinnestWall = 0.0f;                // 2nd percentile, for the resolution warning
    unsigned int thinnestId = 0, thickestId = 0;
    int examinedVoxels = 0;
    std::array<float, 7> limits{};            // far too thin, too thin, too thick, far too thick, extreme thin/thick, tolerance
    std::vector<VoxelList> thicknessClasses;  // the seven lists in the library's order

    // Draft, per axis.
    double draftThresholdDegrees = 1.0;
    std::array<std::vector<unsigned int>, 3> lowDraftTriangles;
    std::array<std::vector<float>, 3> lowDraftMeasures;
    std::array<double, 3> lowDraftPercent{};
    std::array<Extent, 3> lowDraftExtent;

    // Undercuts, per axis.
    std::array<VoxelList, 3> undercuts;
    std::array<double, 3> undercutPercent{};

    // Knife edges.
    double knifeThreshold = 0.0;
    VoxelList knifeEdges;
    std::vector<float> knifeWidths;

    // Fill.
    std::string material;
    double freezeOffC = 0.0;
    double injectionTime = 0.0;
    int pullAxis = 2;
    std::vector<std::array<unsigned int, 3>> gateVoxels;  // gates as handed to the solver
    bool fillBuilt = false;
    std::vector<Segment> segments;
    std::vector<unsigned int> fillOrder;      // voxel ids reached, in fill order
    std::vector<float> fillCost;              // parallel to fillOrder
    std::vector<float> flowResistance;        // parallel to fillOrder
    double stripLength = 0.0;

    // Weld lines.
    std::vector<unsigned int> weldIds;
    std::vector<float> weldScores;
    std::vector<WeldRegion> weldRegions;      // largest first

    // Shot, clamp force, cooling, air traps and sink risks; follow every fill run.
    Estimates estimates;

    std::vector<std::pair<std::string, double>> steps;  // seconds per step
    std::vector<std::string> warnings;
    std::vector<std::string> writtenFiles;
};

// Inputs: options (input empty: the built-in sample housing), progress.
// Output: the results of reading, voxelizing, the thickness and every
// analysis. Throws InputError for a part that cannot be analysed.
Results analysePart(const Options& options, Progress& progress);

}  // namespace velidor::host

#endif
