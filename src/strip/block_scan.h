// The 5x5x5 block scan of a voxel's evaluation: its running state, the tables
// the plain and the AVX2 scan share, and the AVX2 scan itself.
#ifndef VELIDOR_STRIP_BLOCK_SCAN_H
#define VELIDOR_STRIP_BLOCK_SCAN_H

#include <cstdint>

#include "strip/voxel_mesh_strip.h"
#include "strip/wide_scan.h"

namespace velidor {

// Number of part bits among five voxels' flag pairs (ten bits).
struct PartCounts {
    std::uint8_t count[1024];
    PartCounts();
};
extern const PartCounts kPartCounts;

// Step lengths of the 5x5x5 block by row (dz, dy) and dx, in scan order.
struct BlockSteps {
    float step[25][8];  // dx 5..7 are 0: padding for 8-lane loads
    BlockSteps();
};
extern const BlockSteps kBlockSteps;

constexpr std::uint64_t kTenBits = 0x3FFu;
constexpr std::uint64_t kReachedBits = 0x155u;  // after a shift by one

// Running state of one 5x5x5 scan.
struct BlockScan {
    float f;
    float best = 1000000.0f;
    float bestDistance = 1000000.0f;
    float bestStep = 0.0f;
    float sum = 0.0f;
    int count = 0;
    int reached = 0;

    // The caller counts the reached voxels.
    inline void visitReached(const VoxelFill& q, float r) noexcept {
        sum = sum + q.flowResistance;
        const float t = r * f + q.fillCost;
        if (t < best) {  // strictly: the first in scan order wins a tie
            best = t;
            bestDistance = q.fillDistance + r;
            bestStep = r;
        }
    }
};

#if VELIDOR_WIDE_SCAN
// Inputs: the strip, a voxel id whose whole 5x5x5 block lies inside the grid,
// the scan with f set and nothing visited. Output: the scan after visiting
// the block's reached voxels in scan order (dz, then dy, then dx), exactly as
// the plain scan would leave it. The first needs AVX2, the second AVX-512
// (F, VL, DQ) with BMI2 and POPCNT.
void scanInteriorAvx2(const VoxelMeshStrip& strip, std::int64_t id, BlockScan& scan) noexcept;
void scanInteriorAvx512(const VoxelMeshStrip& strip, std::int64_t id, BlockScan& scan) noexcept;
#endif

}  // namespace velidor

#endif  // VELIDOR_STRIP_BLOCK_SCAN_H
