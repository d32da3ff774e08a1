/*
 * Fills two constant lookup tables during static initialisation, so scans can look up counts and
 * step lengths.
 */
#include "strip/block_scan.h"

#include "strip/fill_front.h"

namespace velidor {

PartCounts::PartCounts() {
    for (unsigned v = 0; v < 1024; ++v) {
        int n = 0;
        // Only even bits count: v = 7 has bits 0, 1 and 2 set and gives 2.
        for (int k = 0; k < 5; ++k) n += (v >> (2 * k)) & 1u;
        count[v] = static_cast<std::uint8_t>(n);
    }
}
const PartCounts kPartCounts;

// kStencilDistance is constant-initialised, so it is ready before this runs.
BlockSteps::BlockSteps() : step() {
    int row = 0;
    for (int dz = -2; dz <= 2; ++dz)
        for (int dy = -2; dy <= 2; ++dy, ++row)
            for (int dx = -2; dx <= 2; ++dx) step[row][dx + 2] = kStencilDistance[dx * dx + dy * dy + dz * dz];
}
const BlockSteps kBlockSteps;

}  // namespace velidor
