// The wall thickness of the voxels in the fill runs that have storage, laid out
// like the runs' records: the fill reads a voxel's thickness from memory of its
// own, dense in the part, instead of from the host's grid-sized array.
#ifndef VELIDOR_STRIP_RUN_THICKNESS_H
#define VELIDOR_STRIP_RUN_THICKNESS_H

#include <cstddef>

#include "strip/fill_runs.h"
#include "strip/zeroed_array.h"

namespace velidor {

class RunThickness {
public:
    RunThickness() = default;
    // Inputs: the runs of a grid of n voxels, the grid's n thicknesses (mm).
    // Output: a copy of the thickness of every voxel in a stored run;
    // std::bad_alloc when out of memory.
    RunThickness(const FillRuns& runs, std::size_t voxelCount, const float* thickness);

    // Input: the pool index of a voxel of a stored run (runs.base(id >> 4) + id).
    // Output: its thickness.
    float at(std::size_t poolIndex) const noexcept { return values_[poolIndex]; }

private:
    ZeroedArray<float> values_;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_RUN_THICKNESS_H
