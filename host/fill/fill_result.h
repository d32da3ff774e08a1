// What the fill hands on: the gates, the melt front's order and cost, the
// strip, the bodies reached; and the weld lines found from them.
#ifndef VELIDOR_HOST_FILL_FILL_RESULT_H
#define VELIDOR_HOST_FILL_FILL_RESULT_H

#include <array>
#include <string>
#include <vector>

#include "grid/bodies.h"
#include "grid/extent.h"

namespace velidor::host {

struct Segment {
    double thickness, length, width, area, cost;
};

struct FillResult {
    std::string material;
    double freezeOffC = 0.0;
    double solverFreezeOffC = 0.0;  // as the solver printed it; NaN when it printed none
    double injectionTime = 0.0;
    int pullAxis = 2;
    std::vector<std::array<unsigned int, 3>> gateVoxels;  // gates as handed to the solver, or the solver's own
    bool gateChosenBySolver = false;                      // no gate given: gateVoxels holds the first voxel filled
    std::vector<Body> bodies;                             // separate pieces of the part, largest first
    bool built = false;
    std::vector<Segment> segments;
    std::vector<unsigned int> order;    // voxel ids reached, in fill order
    std::vector<float> cost;            // parallel to order
    std::vector<float> flowResistance;  // parallel to order
    double stripLength = 0.0;
};

struct WeldRegion {
    int voxelCount = 0;
    float maxScore = 0.0f;
    Extent extent;
};

// A weld or meld line on the part's surface: where fronts from different directions meet.
struct WeldLine {
    int voxelCount = 0;         // surface voxels on the line
    double length = 0.0;        // along the line, mm
    double meetingAngle = 0.0;  // median over its voxels of the angle between the fronts' arrivals, degrees: 180 head on
    bool weld = false;          // meetingAngle at least kWeldAngleDegrees; otherwise a meld line
    Extent extent;
    std::vector<unsigned int> ids;  // its surface voxels, ascending
};

struct WeldLines {
    std::vector<unsigned int> ids;    // the solver's weld voxels
    std::vector<float> scores;        // parallel to ids
    std::vector<WeldRegion> regions;  // largest first
    std::vector<WeldLine> lines;      // longest first
};

}  // namespace velidor::host

#endif
