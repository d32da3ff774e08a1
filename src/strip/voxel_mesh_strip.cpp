/*
 * Sets up a strip over borrowed voxel data and packs the voxel bytes into two-bit flags. The
 * constructor sizes the arrays from the grid and the part count but leaves voxelFlags empty.
 * prepareVoxelFlags must therefore run before flagsOf or addFlags is used.
 */
#include "strip/voxel_mesh_strip.h"

#include "strip/wide_scan.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Members initialise in the order the class declares them, so grid must stay declared ahead of
// voxelCount and the arrays sized from them.
VoxelMeshStrip::VoxelMeshStrip(const velidor::BuildInput& in, const Material& material, std::ostream& out)
    : MeshToStrip(in.projectionAxis, in.injectionTime, material, out),
      grid(velidor::gridOf(in.gridX, in.gridY, in.gridZ)),
      voxelCount(grid.voxelCount),
      gridX(grid.gridX),
      gridY(grid.gridY),
      gridZ(grid.gridZ),
      gridXY(grid.gridXY),
      referenceThickness(in.referenceThickness),
      voxels(in.voxels),
      thickness(in.thickness),
      voxelSize(in.voxelSize),
      partVoxelCount(in.partVoxelCount),
      voxelFill(static_cast<std::size_t>(voxelCount), in.voxels, in.thickness),
      fillOrder(static_cast<std::size_t>(in.partVoxelCount)),
      projectionMask(grid, in.projectionAxis),
      rowOffset(grid.block()),
      neighbourOffset(grid.cube()) {
    referenceLength = voxelSize * referenceThickness;
    scanWidth = velidor::chosenScanWidth();
}

namespace velidor {

namespace {

// Bit k of a byte moved to bit 2k of the result: eight voxels' part bits
// spread to their flag pairs.
struct SpreadBits {
    // For example v = 5 (bits 0 and 2) gives 17 (bits 0 and 4).
    std::uint16_t spread[256];
    SpreadBits() {
        for (unsigned v = 0; v < 256; ++v) {
            unsigned out = 0;
            for (int k = 0; k < 8; ++k) out |= ((v >> k) & 1u) << (2 * k);
            spread[v] = static_cast<std::uint16_t>(out);
        }
    }
};
const SpreadBits kSpreadBits;

}  // namespace

void prepareVoxelFlags(VoxelMeshStrip& strip) {
    const std::size_t n = static_cast<std::size_t>(strip.grid.voxelCount);
    // The size rounds up, so 5 voxels take 2 bytes before the spare ones.
    strip.voxelFlags = ZeroedArray<std::uint8_t>((n + 3) / 4, 16);
    std::uint8_t* flags = strip.voxelFlags.data();
    const unsigned char* voxels = strip.voxels;
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen voxels to four flag bytes; the blocks without part voxels stay zero.
    const __m128i floor = _mm_set1_epi8(static_cast<char>(kPartByte));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voxels + i));
        // The maximum equals v exactly where v >= kPartByte; this stands in for the unsigned byte
        // comparison SSE2 lacks.
        const unsigned part = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, floor), v)));
        if (part == 0) continue;
        const unsigned low = kSpreadBits.spread[part & 0xFFu], high = kSpreadBits.spread[part >> 8];
        // i is a multiple of 16 here, so the four stores cover whole bytes and overwrite no other
        // voxel's flags.
        std::uint8_t* out = flags + (i >> 2);
        out[0] = static_cast<std::uint8_t>(low);
        out[1] = static_cast<std::uint8_t>(low >> 8);
        out[2] = static_cast<std::uint8_t>(high);
        out[3] = static_cast<std::uint8_t>(high >> 8);
    }
#endif
    // Takes the voxels left after the last full block, or all of them without SSE2. Voxel 6 sets
    // bit 4 of byte 1.
    for (; i < n; ++i)
        if (isPartByte(voxels[i]))
            flags[i >> 2] = static_cast<std::uint8_t>(flags[i >> 2] | (kPartFlag << (2 * (i & 3))));
}

}  // namespace velidor
