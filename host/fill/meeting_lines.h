// Weld and meld lines from the fronts themselves: where two fronts arriving
// from different directions meet on the part's surface.
#ifndef VELIDOR_HOST_FILL_MEETING_LINES_H
#define VELIDOR_HOST_FILL_MEETING_LINES_H

#include <array>
#include <vector>

#include "fill/fill_result.h"
#include "grid/voxelize.h"

namespace velidor::host {

// Fronts meeting at less than this angle flow alongside each other: no line.
constexpr double kMinMeetingAngleDegrees = 75.0;
// Fronts meeting at this angle or more meet head on: a weld line; below it a meld line.
constexpr double kWeldAngleDegrees = 135.0;
// A reported line is at least this many voxel edges and this share of the nominal wall long,
// whichever is longer: shorter runs are the grid's, not the part's.
constexpr int kMinLineSpanVoxels = 4;
constexpr double kMinLineWallShare = 0.5;

// Input: the grid's voxel size and the nominal wall, mm. Output: the shortest line reported, mm.
double minLineLength(double voxelSize, double wallMm);

// The direction a front travelled to reach voxels: the way back down the
// fill cost (steepest descent over the 26 neighbours) for `reach` mm,
// reversed. Traced on demand and kept per voxel.
class ArrivalDirections {
public:
    // cost: fill cost per grid voxel, infinity where the front never came.
    ArrivalDirections(const GridPlan& grid, const std::vector<float>& cost, double reach);
    // Input: a reached voxel id. Output: the unit direction of arrival; zero at a gate.
    std::array<double, 3> at(std::size_t id);

private:
    const GridPlan& grid_;
    const std::vector<float>& cost_;
    int steps_;
    std::vector<std::size_t> ids_;
    std::vector<std::array<float, 3>> directions_;
    std::vector<int> slot_;  // per grid voxel: index into directions_ + 1, 0 when not traced yet
};

// Inputs: part, fill (order and cost), nominal wall (mm). Input/Output:
// weld.lines becomes the connected runs (26 neighbours) of surface voxels
// where fronts meet: a voxel and a face neighbour each reached by a front
// heading towards the other, their directions of arrival (traced back half
// a wall, at least three voxels) kMinMeetingAngleDegrees or more apart.
// A run of voxels at kWeldAngleDegrees or more is a weld line, of the others
// a meld line; a line is measured along its run and reported from
// minLineLength on, longest first.
void findMeetingLines(const VoxelPart& part, const FillResult& fill, double wallMm, WeldLines& weld);

// Inputs: part, the ids of one 26-connected run of its surface voxels.
// Output: its length along the run, mm, between the surface points the voxels
// stand for: from one end to the farthest voxel and the end voxels' half
// edges, or twice the way to its far side round a closed loop.
double lengthAlong(const VoxelPart& part, const std::vector<unsigned int>& ids);

}  // namespace velidor::host

#endif
