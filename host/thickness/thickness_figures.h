// The figures that stand for a part's walls: nominal, thinnest and thickest.
#ifndef VELIDOR_HOST_THICKNESS_FIGURES_H
#define VELIDOR_HOST_THICKNESS_FIGURES_H

#include <cstddef>
#include <vector>

#include "grid/grid_plan.h"

namespace velidor::host {

// Share of the part's voxels below the thinnest and above the thickest wall
// reported: a real wall, not one stray voxel at a corner.
constexpr double kThinnestPercentile = 2.0;
constexpr double kThickestPercentile = 98.0;

struct ThicknessFigures {
    float nominal = 0.0f;                // median over the part's voxels, mm
    float thinnest = 0.0f, thickest = 0.0f;  // the two percentiles above, mm
    std::size_t thinnestId = 0, thickestId = 0;  // a voxel of that value inside a region of such walls
    float lowest = 0.0f, highest = 0.0f; // of any single voxel, mm
};

// Inputs: voxels (part voxels non-zero, none on the grid border), thickness
// per voxel (mm), grid. Output: the figures; all zero for a part without voxels.
// The voxel named for the thinnest (thickest) wall has that percentile's
// value and, of all such voxels, the most neighbours as thin (thick) or more;
// ties go to the lowest id.
ThicknessFigures thicknessFigures(const std::vector<unsigned char>& voxels, const std::vector<float>& thickness,
                                  const GridPlan& grid);

}  // namespace velidor::host

#endif
