#include "strip/fill_front.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "strip/block_scan.h"
#include "strip/inverse_erf.h"
#include "strip/wide_scan.h"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the fill arithmetic relies on IEEE infinities and NaN");

namespace velidor {

const float kStencilDistance[13] = {0.0f,   1.0f,   1.414f, 1.732f, 2.0f,   2.236f, 2.449f,
                                    0.0f,   2.828f, 3.0f,   0.0f,   0.0f,   3.464f};

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the 5x5x5 row scan reads the flags of a row as the low bits of a word"
#endif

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
        switch (s.scanWidth) {
#if VELIDOR_WIDE_SCAN
            case ScanWidth::avx512:
                scanInteriorAvx512(s, id, scan);
                break;
            case ScanWidth::avx2:
                scanInteriorAvx2(s, id, scan);
                break;
#endif
            default:
                scanInterior(s, id, scan);
        }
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
