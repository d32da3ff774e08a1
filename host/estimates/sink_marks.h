// Sink-mark risks: thick sections and the roots of ribs too thick for their
// wall, measured by the deepest inscribed ball; the corners where walls of one
// thickness meet are not among them.
#ifndef VELIDOR_HOST_ESTIMATES_SINK_MARKS_H
#define VELIDOR_HOST_ESTIMATES_SINK_MARKS_H

#include <array>
#include <vector>

#include "estimates/estimate_records.h"
#include "grid/voxelize.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Thickness at a rib's root over the wall it stands on: the largest ball
// between the wall's far face and the rib's two root corners has the diameter
// w + r^2 / (4 w) for a rib of thickness r on a wall of thickness w.
double ribRootRatio(double ribFraction);

// A region at least this much thicker than the nominal wall is a thick section.
constexpr double kThickSectionRatio = 1.5;

// A figure counts as past its limit only when it passes it by more than this
// share of a voxel edge: one voxel of quantisation does not flip the test.
constexpr double kLimitMarginVoxels = 0.5;

struct InscribedBall {
    double diameterMm = 0.0;
    std::array<double, 3> centre{};  // mm
};

// Inputs: part, mesh (may be empty), the voxel ids of a region of part
// voxels, the squared distance of every grid voxel's centre to the nearest
// outside voxel's centre (voxel edges squared). Output: the largest ball
// inside the part centred in the region: on the grid, then to the mesh by
// climbing its distance from the best voxels' centres.
InscribedBall deepestBall(const VoxelPart& part, const PartMesh& mesh, const std::vector<std::size_t>& region,
                          const std::vector<float>& outsideDistance2);

// Input: part. Output: per grid voxel, the squared distance from its centre
// to the nearest outside voxel's centre, in voxel edges squared (0 outside).
std::vector<float> outsideDistances2(const VoxelPart& part);

// Inputs: part, voxel ids, about how far (voxel edges) their nearest outside
// voxels lie. Output: outsideDistances2's values at those voxels, from the
// transform over a box about them that grows until no voxel beyond it could be
// nearer: memory and time follow the box, not the grid.
std::vector<float> outsideDistances2Of(const VoxelPart& part, const std::vector<std::size_t>& ids, double reachVoxels);

// Inputs: part, a point inside it (mm), a radius (mm). Output: the walls
// that meet along an edge through the point, counted as the separate arcs of
// part on a circle of that radius about it across the edge: 2 where two walls
// meet at a corner, 3 at a rib's root. The edge runs along whichever of the 13
// axis and diagonal directions the part's section stays the same for a
// further two thirds of the radius; 0 where it runs along none (a corner
// where three walls meet, a solid).
int wallsMeeting(const VoxelPart& part, const std::array<double, 3>& point, double radiusMm);

// Inputs: part, mesh, thickness per voxel (mm), the nominal wall (mm), the rib
// fraction. Output: the connected regions thicker than a rib of ribFraction
// reaches at its root (nominal x ribRootRatio) whose deepest inscribed ball
// passes that limit by more than kLimitMarginVoxels. Where three walls or
// more meet along an edge of it, it is a rib root (a thick section from
// kThickSectionRatio on); else where a ball of the section's own diameter
// holds a thickness past the limit, or the ball is larger than walls of the
// nominal thickness make at a box's corner, a thick section; else it is a
// corner where walls meet, no sink risk (counted in cornersSkipped). Largest first.
std::vector<SinkRisk> findSinkRisks(const VoxelPart& part, const PartMesh& mesh, const std::vector<float>& thickness,
                                    double nominalMm, double ribFraction, int& cornersSkipped);

}  // namespace velidor::host

#endif
