// Ribs: thin walls standing on a thicker one, at the thickness the usual
// design rule gives them (0.4 to 0.7 of their wall), told apart from walls
// that are too thin.
#ifndef VELIDOR_HOST_THICKNESS_RIBS_H
#define VELIDOR_HOST_THICKNESS_RIBS_H

#include <vector>

#include "grid/extent.h"
#include "grid/grid_plan.h"

namespace velidor::host {

// A rib's thickness over the wall it stands on, the usual design range.
constexpr double kRibLowShare = 0.4;
constexpr double kRibHighShare = 0.7;

struct Rib {
    double thicknessMm = 0.0;  // median over its voxels
    double wallMm = 0.0;       // the wall it stands on: lower quartile of the thicker voxels within half a wall of it
    double share = 0.0;        // thicknessMm / wallMm
    int voxels = 0;
    Extent extent;
};

// Inputs: voxels (part voxels non-zero), thickness per voxel (mm), grid, the
// nominal wall (mm). Output: the ribs, largest first: 26-connected regions of
// voxels thinner than 0.8 of the nominal (the "too thin" limit) and at least
// 0.3 of it, of at least eight voxels, that stand on a wall at least 1.2
// times as thick at one side of them (not framed by it all round) and measure
// kRibLowShare to kRibHighShare of it, with half a voxel's margin on either
// side so that quantisation does not flip a rib at a limit.
std::vector<Rib> findRibs(const std::vector<unsigned char>& voxels, const std::vector<float>& thickness,
                          const GridPlan& grid, double nominalMm);

}  // namespace velidor::host

#endif
