/*
 * Copies the thicknesses of the stored runs into a pool indexed like the fill records.
 */
#include "strip/run_thickness.h"

#include <cstring>

namespace velidor {

RunThickness::RunThickness(const FillRuns& runs, std::size_t voxelCount, const float* thickness)
    : values_(runs.storedRuns() << FillRuns::kRunShift) {
    constexpr std::size_t kRun = std::size_t{1} << FillRuns::kRunShift;
    float* out = values_.data();
    const std::size_t runCount = (voxelCount + kRun - 1) >> FillRuns::kRunShift;
    for (std::size_t r = 0; r < runCount; ++r) {
        const std::size_t stored = runs.storedNumber(r);
        // Number 0 marks a run without storage, so nothing is copied for it.
        if (stored == 0) continue;
        const std::size_t first = r << FillRuns::kRunShift;
        // The last run may be partial: with 16-voxel runs, 35 voxels make 3 runs and the last
        // copies 3 floats.
        const std::size_t n = voxelCount - first < kRun ? voxelCount - first : kRun;
        std::memcpy(out + (stored << FillRuns::kRunShift), thickness + first, n * sizeof(float));
    }
}

}  // namespace velidor
