#include "strip/fill_runs.h"

namespace velidor {

FillRuns::FillRuns(std::size_t voxelCount, const unsigned char* voxels) {
    const std::size_t runs = (voxelCount >> kRunShift) + 1;
    runOf_ = ZeroedArray<std::uint32_t>(runs);
    std::uint32_t* runOf = runOf_.data();
    std::uint32_t stored = 1;
    for (std::size_t r = 0; r < runs; ++r) {
        const std::size_t first = r << kRunShift;
        const std::size_t last = first + 16 < voxelCount ? first + 16 : voxelCount;
        unsigned part = 0;
        for (std::size_t i = first; i < last; ++i) part |= voxels[i] >= 240;
        if (part != 0) runOf[r] = stored++;
    }
    pool_ = ZeroedArray<VoxelFill>(static_cast<std::size_t>(stored) << kRunShift);
}

}  // namespace velidor
