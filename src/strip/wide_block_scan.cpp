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

// The plain scan on the 512-bit unit: one permute gathers a row's five costs and
// five resistances, masks stand for the reached lanes, and the reached
// resistances are packed in scan order so that the sum adds exactly them.
__attribute__((target("avx512f,avx512vl,avx512dq,bmi2,popcnt"))) void scanInteriorAvx512(
    const VoxelMeshStrip& s, std::int64_t id, BlockScan& scan) noexcept {
    const std::uint8_t* flags = s.voxelFlags.data();
    const FillRuns& fill = s.voxelFill;
    const VoxelFill* pool = fill.pool();
    // Costs of the row's records at floats 1, 5, 9, 13, 17 into lanes 0..4,
    // resistances at 2, 6, .. 18 into lanes 8..12.
    const __m512i pick = _mm512_setr_epi32(1, 5, 9, 13, 17, 1, 1, 1, 2, 6, 10, 14, 18, 2, 2, 2);
    const __m256 f = _mm256_set1_ps(scan.f);
    __m256 bestCost = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256i bestRow = _mm256_setzero_si256();
    const VoxelFill* rowRecords[25];
    float packed[125 + 8];  // room for a full 8-lane store and the padding
    int count = 0, reached = 0;
    for (int row = 0; row < 25; ++row) {
        const std::int64_t start = id + s.rowOffset[row];
        std::uint64_t word;
        std::memcpy(&word, flags + (start >> 2), sizeof word);
        const unsigned bits = static_cast<unsigned>(word >> (2 * (start & 3))) & 0x3FFu;
        count += _mm_popcnt_u32(bits & 0x155u);
        const unsigned lanes = _pext_u32(bits, 0x2AAu);
        if (lanes == 0) continue;
        const std::size_t first = static_cast<std::size_t>(start);
        const VoxelFill* records = pool + (fill.baseOfSpan(first, first + 4) + first);
        rowRecords[row] = records;
        const float* r = &records->fillDistance;
        const __m512 v = _mm512_permutex2var_ps(_mm512_loadu_ps(r), pick, _mm512_zextps128_ps512(_mm_loadu_ps(r + 16)));
        const __mmask8 valid = static_cast<__mmask8>(lanes);
        const __m256 t = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(kBlockSteps.step[row]), f), _mm512_extractf32x8_ps(v, 0));
        const __mmask8 better = _mm256_mask_cmp_ps_mask(valid, t, bestCost, _CMP_LT_OQ);
        bestCost = _mm256_mask_mov_ps(bestCost, better, t);
        bestRow = _mm256_mask_mov_epi32(bestRow, better, _mm256_set1_epi32(row));
        _mm256_storeu_ps(packed + reached, _mm256_maskz_compress_ps(valid, _mm512_extractf32x8_ps(v, 1)));
        reached += static_cast<int>(_mm_popcnt_u32(lanes));
    }
    // Four at a time over +0 padding: adding +0 changes no sum (never -0).
    _mm_storeu_ps(packed + reached, _mm_setzero_ps());
    float sum = scan.sum;
    for (int k = 0; k < reached; k += 4) {
        sum = sum + packed[k];
        sum = sum + packed[k + 1];
        sum = sum + packed[k + 2];
        sum = sum + packed[k + 3];
    }
    scan.count += count;
    scan.reached += reached;
    scan.sum = sum;
    // The cheapest lane value, then among the lanes holding it the first in
    // scan order (key 5 * row + dx), as the plain scan's strict test picks.
    __m256 m = _mm256_min_ps(bestCost, _mm256_permute2f128_ps(bestCost, bestCost, 0x01));
    m = _mm256_min_ps(m, _mm256_permute_ps(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm256_min_ps(m, _mm256_permute_ps(m, _MM_SHUFFLE(2, 3, 0, 1)));
    const float best = _mm256_cvtss_f32(m);
    if (!(best < scan.best)) return;
    const __mmask8 holders = _mm256_cmp_ps_mask(bestCost, m, _CMP_EQ_OQ);
    const __m256i keys = _mm256_mask_blend_epi32(
        holders, _mm256_set1_epi32(0x7FFFFFFF),
        _mm256_add_epi32(_mm256_mullo_epi32(bestRow, _mm256_set1_epi32(5)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    __m256i k = _mm256_min_epi32(keys, _mm256_permute2x128_si256(keys, keys, 0x01));
    k = _mm256_min_epi32(k, _mm256_shuffle_epi32(k, _MM_SHUFFLE(1, 0, 3, 2)));
    k = _mm256_min_epi32(k, _mm256_shuffle_epi32(k, _MM_SHUFFLE(2, 3, 0, 1)));
    const int key = _mm256_cvtsi256_si32(k);
    const int row = key / 5, chosen = key - 5 * row;
    const float step = kBlockSteps.step[row][chosen];
    scan.best = best;
    scan.bestDistance = rowRecords[row][chosen].fillDistance + step;
    scan.bestStep = step;
}

}  // namespace velidor

#endif  // VELIDOR_WIDE_SCAN
