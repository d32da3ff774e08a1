#include "strip/fill_front.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "strip/inverse_erf.h"
#include "strip/wide_scan.h"

#if VELIDOR_WIDE_SCAN
#include <immintrin.h>
#endif

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the fill arithmetic relies on IEEE infinities and NaN");

namespace velidor {

const float kStencilDistance[13] = {0.0f,   1.0f,   1.414f, 1.732f, 2.0f,   2.236f, 2.449f,
                                    0.0f,   2.828f, 3.0f,   0.0f,   0.0f,   3.464f};

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the 5x5x5 row scan reads the flags of a row as the low bits of a word"
#endif

// Number of part bits among five voxels' flag pairs (ten bits).
struct PartCounts {
    std::uint8_t count[1024];
    PartCounts() {
        for (unsigned v = 0; v < 1024; ++v) {
            int n = 0;
            for (int k = 0; k < 5; ++k) n += (v >> (2 * k)) & 1u;
            count[v] = static_cast<std::uint8_t>(n);
        }
    }
};
const PartCounts kPartCounts;

inline int lowestBit(std::uint64_t v) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(v);
#else
    int n = 0;
    while ((v & 1u) == 0) {
        v >>= 1;
        ++n;
    }
    return n;
#endif
}

// Step lengths of the 5x5x5 block by row (dz, dy) and dx, in scan order.
struct BlockSteps {
    float step[25][8];  // dx 5..7 are 0: padding for 8-lane loads
    BlockSteps() : step() {
        int row = 0;
        for (int dz = -2; dz <= 2; ++dz)
            for (int dy = -2; dy <= 2; ++dy, ++row)
                for (int dx = -2; dx <= 2; ++dx) step[row][dx + 2] = kStencilDistance[dx * dx + dy * dy + dz * dz];
    }
};
const BlockSteps kBlockSteps;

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

constexpr std::uint64_t kTenBits = 0x3FFu;
constexpr std::uint64_t kReachedBits = 0x155u;  // after a shift by one

// Block entirely inside the grid: the ten flag bits of a row from one word (the
// flag array has spare bytes past its end for the last rows), its records from
// one or two runs.
inline void scanInterior(const VoxelMeshStrip& s, std::int64_t id, BlockScan& scan) noexcept {
    const std::uint8_t* flags = s.voxelFlags.data();
    const FillRuns& fill = s.voxelFill;
    const VoxelFill* pool = fill.pool();
    for (int row = 0; row < 25; ++row) {
        const std::int64_t start = id + s.rowOffset[row];
        std::uint64_t word;
        std::memcpy(&word, flags + (start >> 2), sizeof word);
        word = (word >> (2 * (start & 3))) & kTenBits;
        scan.count += kPartCounts.count[word];
        std::uint64_t reachedBits = (word >> 1) & kReachedBits;
        if (reachedBits == 0) continue;
        scan.reached += kPartCounts.count[reachedBits];  // the reached bits sit where part bits would
        const std::size_t first = static_cast<std::size_t>(start);
        // A reached voxel's run is stored, so the row's records start inside the
        // pool even when the row's first voxel lies in the zero run.
        const VoxelFill* records = pool + (fill.baseOfSpan(first, first + 4) + first);
        const float* steps = kBlockSteps.step[row];
        do {
            const unsigned dx = static_cast<unsigned>(lowestBit(reachedBits)) >> 1;
            reachedBits &= reachedBits - 1;
            scan.visitReached(records[dx], steps[dx]);
        } while (reachedBits != 0);
    }
}

#if VELIDOR_WIDE_SCAN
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

// scanInterior on eight lanes, a row's five voxels in lanes 0..4. Each lane
// keeps its cheapest candidate and that candidate's row (an earlier row wins
// a tie); the block's best is then the cheapest lane value, the first in scan
// order among equal ones, which is what the plain scan's strict test picks.
// The resistance sum stays one chain in scan order, adding +0 for voxels not
// reached (the sum starts at +0, so it is never -0 and +0 changes nothing).
__attribute__((target("avx2"))) void scanInteriorWide(const VoxelMeshStrip& s, std::int64_t id,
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
        // Inside the pool or its spare records, as in scanInterior.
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
#endif

// Block touching a grid face: ids outside the grid are non-part voxels; ids that
// wrap into the next row or layer inside the grid are read as they are.
inline void scanNearFace(const VoxelMeshStrip& s, std::int64_t id, BlockScan& scan) noexcept {
    const FillRuns& fill = s.voxelFill;
    const std::int64_t n = s.grid.voxelCount;
    for (int row = 0; row < 25; ++row) {
        const std::int64_t start = id + s.rowOffset[row];
        for (int dx = 0; dx < 5; ++dx) {
            const std::int64_t q = start + dx;
            if (q < 0 || q >= n) continue;
            const unsigned b = s.flagsOf(q);
            if ((b & kPartFlag) == 0) continue;
            ++scan.count;
            if ((b & kReachedFlag) == 0) continue;
            ++scan.reached;
            scan.visitReached(fill[static_cast<std::size_t>(q)], kBlockSteps.step[row][dx]);
        }
    }
}

inline bool inside(std::int64_t id, std::int64_t reach, std::int64_t voxelCount) noexcept {
    return id >= reach && id < voxelCount - reach;
}

// The factor of frozenSkin that does not depend on the time (temperature above
// the mould's).
double skinFactor(const MeshToStrip& strip, double temperature) noexcept {
    const double theta = (temperature - strip.mouldTemperature) / (strip.meltTemperature - strip.mouldTemperature);
    return inverseErf(theta) * 2.0;
}

}  // namespace

double frozenSkin(const MeshToStrip& strip, double temperature, double time) noexcept {
    if (!(temperature > strip.mouldTemperature)) return 0.0;
    return skinFactor(strip, temperature) * std::sqrt(time * strip.diffusivity);
}

float ownResistance(double referenceLength, double openChannel) noexcept {
    if (!(openChannel > 0.0)) return 1e20f;
    const double q = referenceLength / openChannel;
    if (!(std::fabs(q) <= static_cast<double>(FLT_MAX))) return 1e20f;
    return static_cast<float>(q);
}

namespace {

// evaluateVoxel, giving the new fillCost.
float evaluate(VoxelMeshStrip& s, std::int32_t id) noexcept {
    const std::size_t index = s.voxelFill.base(static_cast<std::size_t>(id) >> FillRuns::kRunShift) + static_cast<std::size_t>(id);
    VoxelFill& v = s.voxelFill.pool()[index];
    const double h = v.thickness;
    // The skin changes only when the clock runs down, once per voxel taken;
    // its material factor only with the thermal constants.
    if (!s.skinKnown) {
        s.skinOpen = s.freezeOffTemperature > s.mouldTemperature;
        if (s.skinOpen) s.skinFactor = skinFactor(s, s.freezeOffTemperature);
    }
    if (!s.skinKnown || !(s.skinTime == s.remainingTime)) {
        s.skin = s.skinOpen ? s.skinFactor * std::sqrt(s.remainingTime * s.diffusivity) : 0.0;
        s.skinTime = s.remainingTime;
        s.skinKnown = true;
    }
    const double skin = s.skin;
    const double e = h > 1.2 * skin ? h - skin : h / 6.0;  // also the thin-channel rule for a NaN skin
    BlockScan scan;
    scan.f = ownResistance(s.referenceLength, e);
    if (inside(id, s.rowOffset.reach, s.grid.voxelCount)) {
#if VELIDOR_WIDE_SCAN
        if (s.wideScan)
            scanInteriorWide(s, id, scan);
        else
#endif
            scanInterior(s, id, scan);
    }
    else
        scanNearFace(s, id, scan);

    const float f = scan.f;
    if (scan.reached == 0) {
        v.flowResistance = f;
        v.fillDistance = 1.0f;
        v.fillCost = f;
    } else {
        float ratio = static_cast<float>(scan.count) / static_cast<float>(2 * scan.reached);
        if (ratio > 1.0f)
            ratio = 1.0f;
        else if (ratio < 0.7f)
            ratio = 0.7f;
        const float average = (0.1f * f + scan.sum) / (static_cast<float>(scan.reached) + 0.1f);
        const float scaled = ratio * f;
        const float o = average > scaled ? average : scaled;
        v.flowResistance = o;
        v.fillCost = scan.best + (o - f) * scan.bestStep;
        v.fillDistance = scan.bestDistance;
    }
    s.addFlags(id, kReachedFlag);
    return v.fillCost;
}

}  // namespace

void evaluateVoxel(VoxelMeshStrip& s, std::int32_t id) noexcept { evaluate(s, id); }

void expandFrom(VoxelMeshStrip& s, std::int32_t id) {
    if (inside(id, s.neighbourOffset.reach, s.grid.voxelCount)) {
        // The flags of a 3-voxel row from one word (spare bytes past the end).
        // Evaluating a voxel sets only its own reached bit, so the word read
        // before stays right for the rest of the row.
        const std::uint8_t* flags = s.voxelFlags.data();
        for (int row = 0; row < 9; ++row) {
            const std::int64_t start = id + s.neighbourOffset[3 * row];
            std::uint64_t word;
            std::memcpy(&word, flags + (start >> 2), sizeof word);
            word >>= 2 * (start & 3);
            std::uint64_t open = word & ~(word >> 1) & 0x15u;  // part, not reached
            while (open != 0) {
                const std::int32_t qid = static_cast<std::int32_t>(start + (lowestBit(open) >> 1));
                open &= open - 1;
                s.front.push(FrontNode{evaluate(s, qid), qid});
            }
        }
        return;
    }
    const std::int64_t n = s.grid.voxelCount;
    for (int k = 0; k < 27; ++k) {
        const std::int64_t q = id + s.neighbourOffset[k];
        if (q < 0 || q >= n) continue;
        if (s.flagsOf(q) != kPartFlag) continue;  // non-part or reached
        const std::int32_t qid = static_cast<std::int32_t>(q);
        s.front.push(FrontNode{evaluate(s, qid), qid});
    }
}

}  // namespace velidor
