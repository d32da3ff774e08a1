#include "strip/block_scan.h"

#if VELIDOR_WIDE_SCAN

#include <immintrin.h>

#include <cstring>
#include <limits>

namespace velidor {

namespace {

// Reached bits of a row's flag word (bits 1, 3, .. 9) as five adjacent bits.
struct ReachedLanes {
    std::uint8_t lanes[1024];
    ReachedLanes() {
        for (unsigned v = 0; v < 1024; ++v) {
            unsigned out = 0;
            for (int k = 0; k < 5; ++k) out |= ((v >> (2 * k + 1)) & 1u) << k;
            lanes[v] = static_cast<std::uint8_t>(out);
        }
    }
};
const ReachedLanes kReachedLanes;

}  // namespace

// The plain scan on eight lanes, a row's five voxels in lanes 0..4. Each lane
// keeps its cheapest candidate and that candidate's row (an earlier row wins
// a tie); the block's best is then the cheapest lane value, the first in scan
// order among equal ones, which is what the plain scan's strict test picks.
// The resistance sum stays one chain in scan order, adding +0 for voxels not
// reached (the sum starts at +0, so it is never -0 and +0 changes nothing).
__attribute__((target("avx2"))) void scanInteriorAvx2(const VoxelMeshStrip& s, std::int64_t id,
                                                      BlockScan& scan) noexcept {
    const std::uint8_t* flags = s.voxelFlags.data();
    const FillRuns& fill = s.voxelFill;
    const VoxelFill* pool = fill.pool();
    const __m256 inf = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);  // lanes 5..7 never match
    // A row's records are four floats apart: costs at 1, 5, 9, 13, 17 and
    // resistances at 2, 6, 10, 14, 18. One shuffle of the first two 8-float
    // loads gives (cost, resistance) of voxels 0 and 2 in the low half, 1 and 3
    // in the high half; voxel 4 comes as a broadcast into lane 4.
    const __m256i costLanes = _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0);
    const __m256i resistanceLanes = _mm256_setr_epi32(1, 5, 3, 7, 1, 1, 1, 1);
    const __m256 f = _mm256_set1_ps(scan.f);
    __m256 bestCost = inf;
    __m256i bestRow = _mm256_setzero_si256();
    const VoxelFill* rowRecords[25];
    float sum = scan.sum;
    int count = 0, reached = 0;
    for (int row = 0; row < 25; ++row) {
        const std::int64_t start = id + s.rowOffset[row];
        std::uint64_t word;
        std::memcpy(&word, flags + (start >> 2), sizeof word);
        word = (word >> (2 * (start & 3))) & kTenBits;
        count += kPartCounts.count[word];
        const std::uint64_t reachedBits = (word >> 1) & kReachedBits;
        if (reachedBits == 0) continue;
        reached += kPartCounts.count[reachedBits];
        const std::size_t first = static_cast<std::size_t>(start);
        // A reached voxel's run is stored, so the row's records start inside the
        // pool (or its spare records) even when the row's first voxel lies in the
        // zero run.
        const VoxelFill* records = pool + (fill.baseOfSpan(first, first + 4) + first);
        rowRecords[row] = records;
        const float* r = &records->fillDistance;
        const __m256 pairs = _mm256_shuffle_ps(_mm256_loadu_ps(r), _mm256_loadu_ps(r + 8), _MM_SHUFFLE(2, 1, 2, 1));
        const __m256 cost = _mm256_blend_ps(_mm256_permutevar8x32_ps(pairs, costLanes), _mm256_broadcast_ss(r + 17), 0x10);
        const __m256 resistance =
            _mm256_blend_ps(_mm256_permutevar8x32_ps(pairs, resistanceLanes), _mm256_broadcast_ss(r + 18), 0x10);
        const __m256i bits = _mm256_set1_epi32(static_cast<int>(kReachedLanes.lanes[word]));
        const __m256 valid = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bits, laneBit), laneBit));
        const __m256 t = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(kBlockSteps.step[row]), f), cost);
        const __m256 better = _mm256_and_ps(_mm256_cmp_ps(t, bestCost, _CMP_LT_OQ), valid);
        bestCost = _mm256_blendv_ps(bestCost, t, better);
        bestRow = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(bestRow), _mm256_castsi256_ps(_mm256_set1_epi32(row)), better));
        alignas(32) float add[8];
        _mm256_store_ps(add, _mm256_and_ps(resistance, valid));
        sum = sum + add[0];
        sum = sum + add[1];
        sum = sum + add[2];
        sum = sum + add[3];
        sum = sum + add[4];
    }
    scan.count += count;
    scan.reached += reached;
    scan.sum = sum;
    alignas(32) float laneCost[8];
    alignas(32) std::int32_t laneRow[8];
    _mm256_store_ps(laneCost, bestCost);
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneRow), bestRow);
    int chosen = -1, chosenKey = 0;
    float best = scan.best;
    for (int dx = 0; dx < 5; ++dx) {
        const float c = laneCost[dx];
        const int key = 5 * laneRow[dx] + dx;
        if (c < best || (chosen >= 0 && c == best && key < chosenKey)) {
            best = c;
            chosen = dx;
            chosenKey = key;
        }
    }
    if (chosen < 0) return;
    const int row = laneRow[chosen];
    const float step = kBlockSteps.step[row][chosen];
    scan.best = best;
    scan.bestDistance = rowRecords[row][chosen].fillDistance + step;
    scan.bestStep = step;
}

}  // namespace velidor

#endif  // VELIDOR_WIDE_SCAN
