#include "strip/fill_runs.h"

#include "geometry/voxel_grid.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace velidor {

namespace {

// Whether any of the 8 bytes of the run from p is a part byte.
inline bool anyPartInRun(const unsigned char* p) noexcept {
    static_assert(FillRuns::kRunShift == 3, "a run is the 8 bytes read here");
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i floor = _mm_set1_epi8(static_cast<char>(kPartByte));
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, floor), v)) & 0xFF) != 0;
#else
    unsigned part = 0;
    for (int i = 0; i < 8; ++i) part |= isPartByte(p[i]);
    return part != 0;
#endif
}

}  // namespace

FillRuns::FillRuns(std::size_t voxelCount, const unsigned char* voxels, const float* thickness) {
    const std::size_t runs = (voxelCount >> kRunShift) + 1;
    runOf_ = ZeroedArray<std::uint32_t>(runs);
    std::uint32_t* runOf = runOf_.data();
    std::uint32_t stored = 1;
    const std::size_t whole = voxelCount >> kRunShift;
    for (std::size_t r = 0; r < whole; ++r)
        if (anyPartInRun(voxels + (r << kRunShift))) runOf[r] = stored++;
    unsigned part = 0;  // the partial last run
    for (std::size_t i = whole << kRunShift; i < voxelCount; ++i) part |= isPartByte(voxels[i]);
    if (part != 0) runOf[whole] = stored++;
    // Spare records: the wide scan reads a whole 5-voxel row, whose last
    // voxels may lie past the last stored run.
    // The records are read all over the fill front: huge pages.
    pool_ = ZeroedArray<VoxelFill>(static_cast<std::size_t>(stored) << kRunShift, kSpareRecords, Pages::huge);
    if (thickness == nullptr) return;
    VoxelFill* pool = pool_.data();
    for (std::size_t r = 0; r < runs; ++r) {
        const std::size_t n = runOf[r];
        if (n == 0) continue;
        const std::size_t first = r << kRunShift;
        const std::size_t count = voxelCount - first < (std::size_t{1} << kRunShift) ? voxelCount - first
                                                                                      : std::size_t{1} << kRunShift;
        VoxelFill* out = pool + (n << kRunShift);
        for (std::size_t k = 0; k < count; ++k) out[k].thickness = thickness[first + k];
    }
}

}  // namespace velidor
