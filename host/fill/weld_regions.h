// Weld-line voxels grouped into connected regions, and the weld and meld
// lines among them that a designer can act on.
#ifndef VELIDOR_HOST_WELD_REGIONS_H
#define VELIDOR_HOST_WELD_REGIONS_H

#include "fill/fill_result.h"
#include "grid/voxelize.h"

namespace velidor::host {

// Fronts meeting at less than this angle flow alongside each other: no line.
constexpr double kMinMeetingAngleDegrees = 75.0;
// Fronts meeting at this angle or more meet head on: a weld line; below it a meld line.
constexpr double kWeldAngleDegrees = 135.0;
// A reported line spans at least this many voxel edges and holds this many surface voxels.
constexpr int kMinLineSpanVoxels = 4;
constexpr int kMinLineVoxels = 6;

// Inputs: part. Input/Output: weld with ids and scores; weld.regions becomes the
// 26-connected regions of those voxels, largest first.
void findWeldRegions(const VoxelPart& part, WeldLines& weld);

// Input: a voxel id of the part and the fill cost per grid voxel (unreached:
// infinity). Output: the angle in degrees (0 to 180) at which the fronts
// arriving at the voxel meet, from the spread of the fill-cost gradients of
// the earlier voxels within two voxels of it: 2 acos |mean unit gradient|.
double meetingAngle(const VoxelPart& part, const std::vector<float>& cost, std::size_t id);

// Inputs: part, fill (order and cost). Input/Output: weld with ids; weld.lines
// becomes the 26-connected groups of weld voxels where fronts meet at
// kMinMeetingAngleDegrees or more, as far as they touch the part's surface
// layer (the solver marks no voxel of that layer itself): each at least
// kMinLineSpanVoxels long and kMinLineVoxels large there, longest first.
void findWeldLines(const VoxelPart& part, const FillResult& fill, WeldLines& weld);

}  // namespace velidor::host

#endif
