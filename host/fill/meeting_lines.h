// Weld and meld lines from the fronts themselves: where two fronts arriving
// from different directions meet on the part's surface.
#ifndef VELIDOR_HOST_FILL_MEETING_LINES_H
#define VELIDOR_HOST_FILL_MEETING_LINES_H

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/progress.h"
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
// reversed. Traced on demand and kept for three layers at a time (a voxel
// and its face neighbours, visited in ascending order). The costs by voxel
// are kept for a window of layers only, as wide as a trace can go around the
// layer reached (ids visited in ascending order stay inside it; others are
// looked up through position, which gives the same costs, only slower).
class ArrivalDirections {
public:
    // position: per grid voxel its place in cost, cost.size() or more where the front never came;
    // cost: the fill cost by place (infinity counts as never reached).
    ArrivalDirections(const GridPlan& grid, const std::vector<unsigned int>& position, const std::vector<float>& cost,
                      double reach);
    // Input: a layer. Output: the window holds the layers a trace from it or its face neighbours reads.
    void reachLayer(std::size_t z);
    // Input: a grid voxel id. Output: its fill cost, infinity where the front never came.
    float cost(std::size_t id) const {
        const float* costs = layerCosts(id / layer_);
        return costs != nullptr ? costs[id % layer_] : costByPlace(position_[id]);
    }
    // Input: a reached voxel id. Output: the unit direction of arrival; zero at a gate.
    std::array<double, 3> at(std::size_t id);

private:
    // Input: a layer. Output: its costs in the window, or null when the window does not hold it.
    const float* layerCosts(std::size_t z) const {
        return z < loadedEnd_ && z + windowLayers_ >= loadedEnd_ ? window_.data() + (z % windowLayers_) * layer_ : nullptr;
    }
    float costByPlace(unsigned int k) const {
        return k < cost_.size() ? cost_[k] : std::numeric_limits<float>::infinity();
    }
    const GridPlan& grid_;
    const std::vector<unsigned int>& position_;
    const std::vector<float>& cost_;
    int steps_;
    long delta_[26];  // id step of each of the 26 neighbours, in their order
    std::size_t layer_, windowLayers_, loadedEnd_ = 0;
    std::vector<float> window_;  // layer z at slot z % windowLayers_, for z below loadedEnd_
    // Per voxel of the layers in tracedLayer_: the whole-voxel offset back to where the trace ended
    // (at most 64 steps along each axis) and 1 once traced; the direction follows from it exactly.
    static constexpr std::size_t kTracedLayers = 3;
    std::vector<std::array<std::int8_t, 4>> traced_;
    std::size_t tracedLayer_[kTracedLayers];
};

// Inputs: part, fill (order and cost), nominal wall (mm). Input/Output:
// weld.lines becomes the connected runs (26 neighbours) of surface voxels
// where fronts meet: a voxel and a face neighbour each reached by a front
// heading towards the other, their directions of arrival (traced back half
// a wall, at least three voxels) kMinMeetingAngleDegrees or more apart.
// A run of voxels at kWeldAngleDegrees or more is a weld line, of the others
// a meld line; a line is measured along its run and reported from
// minLineLength on, longest first. position, when given, holds per grid voxel
// its place in fill.order (fillPositions) and saves building it; progress, when
// given, gets the share of the grid's layers scanned.
void findMeetingLines(const VoxelPart& part, const FillResult& fill, double wallMm, WeldLines& weld,
                      const std::vector<unsigned int>* position = nullptr, Progress* progress = nullptr);

// Inputs: part, the ids of one 26-connected run of its surface voxels.
// Output: its length along the run, mm, between the surface points the voxels
// stand for: from one end to the farthest voxel and the end voxels' half
// edges, or twice the way to its far side round a closed loop.
double lengthAlong(const VoxelPart& part, const std::vector<unsigned int>& ids);

}  // namespace velidor::host

#endif
