// One run of the host: part file in, every analysis's results out.
#ifndef VELIDOR_TOOLS_VELIDOR_ANALYSE_H
#define VELIDOR_TOOLS_VELIDOR_ANALYSE_H

#include <array>
#include <string>
#include <vector>

#include "bodies.h"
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

// A weld or meld line on the part's surface: where fronts from different directions meet.
struct WeldLine {
    int voxelCount = 0;          // surface voxels on the line
    double length = 0.0;         // longest side of its extent, mm
    double meetingAngle = 0.0;   // median over its voxels, degrees: 180 head on
    bool weld = false;           // meetingAngle at least kWeldAngleDegrees; otherwise a meld line
    Extent extent;
    std::vector<unsigned int> ids;  // its voxels next to the surface layer
};

struct Segment {
    double thickness, length, width, area, cost;
};

struct Results {
    // The part as read.
    std::string source;
    std::string unit = "mm";                  // the file's unit, scaled to mm on reading
    PartMesh mesh;  // wound outward
    MeshTopology topology;
    double meshLo[3] = {0, 0, 0}, meshHi[3] = {0, 0, 0};

    // The grid.
    VoxelPart part;
    double voxelVolume = 0.0;                 // mm^3
    std::array<double, 3> projectedArea{};    // mm^2 along x, y, z

    // Wall thickness.
    std::string thicknessMethod = "ray";      // "ray" or "sphere"
    std::vector<float> thickness;             // per voxel, mm
    float nominalThickness = 0.0f;            // median over the part
    float thinnestWall = 0.0f;                // 2nd percentile: the thinnest real wall
    float thickestWall = 0.0f;                // 98th percentile: the thickest real wall
    float lowestThickness = 0.0f, highestThickness = 0.0f;  // of any single voxel
    unsigned int thinnestId = 0, thickestId = 0;  // voxels of thinnestWall and thickestWall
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
    double knifeThreshold = 0.0;              // mm
    bool knifeDefaultThreshold = true;        // no --knife given
    double knifeStepLength = 0.0;             // mm, the width of one probe step
    long long knifeDroppedNoGap = 0;          // probe hits that crossed no empty voxel, not reported
    VoxelList knifeEdges;
    std::vector<float> knifeWidths;

    // Fill.
    std::string material;
    double freezeOffC = 0.0;
    double solverFreezeOffC = 0.0;            // as the solver printed it; NaN when it printed none
    double injectionTime = 0.0;
    int pullAxis = 2;
    std::vector<std::array<unsigned int, 3>> gateVoxels;  // gates as handed to the solver, or the solver's own
    bool gateChosenBySolver = false;          // no gate given: gateVoxels holds the first voxel filled
    std::vector<Body> bodies;                 // separate pieces of the part, largest first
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
    std::vector<WeldLine> weldLines;          // longest first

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
