#include "inspectors/inspect_undercuts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace velidor {

namespace {

// Every pass reads the grid in id order, a layer at a time: the scans along y
// and z walk their rows side by side, and their filter runs in id order too.
// That gives the same decisions as the filter in list order: every neighbour a
// decision reads lies either before the voxel in both orders (its decision is
// made) or after it in both (still a raw candidate mark). The kept voxels are
// then written out in the list order of the axis. A filter that reads the next
// layer's raw marks runs one layer behind the scan.

constexpr std::uint8_t kMaterial = kPartByte;
constexpr std::uint8_t kLateralTested = kLateralTestedByte;

// The grid with the bytes the passes read.
struct Grid : VoxelGrid {
    const std::uint8_t* bytes;
};

// Row bookkeeping: exits saturate at 2, which is all the counters and the
// candidate test need.
struct RowCounters {
    std::int64_t anyExit = 0;
    std::int64_t multiExit = 0;
    void add(std::uint8_t exits) {
        anyExit += exits >= 1;
        multiExit += exits >= 2;
    }
    double percentage() const {
        return anyExit != 0 ? static_cast<double>(multiExit) * 100 / static_cast<double>(anyExit) : 0.0;
    }
};

// Candidate marks of three consecutive layers, layer z in slot z % 3: a
// decision reads no layer further away than the next or the previous one.
// Ids and the window size fit 32 bits (the grid has at most 2^31 voxels, and
// a pass needs two layers or more), and a 32-bit remainder is the cheaper one.
struct MarkWindow {
    std::uint8_t* data;
    std::uint32_t size;  // three layers, at least 1
    std::uint8_t& operator[](std::int64_t v) const { return data[static_cast<std::uint32_t>(v) % size]; }
    // The marks of the row starting at voxel v, contiguous to its end.
    std::uint8_t* row(std::int64_t v) const { return data + static_cast<std::uint32_t>(v) % size; }
};

// Zeroes the marks of layer z once nothing reads them any more, so that the
// slot is clean for the layer three further on.
inline void clearLayer(const Grid& g, const MarkWindow& marks, std::int64_t z) {
    if (g.gridXY > 0) std::memset(marks.row(z * g.gridXY), 0, static_cast<std::size_t>(g.gridXY));
}

// The filter decision for candidate v: false (and its mark cleared) when it
// touches empty space sideways with no candidate beside it, or when its
// predecessor is material but not a kept candidate.
inline bool keepCandidate(const Grid& g, const MarkWindow& marks, std::int64_t v, std::int64_t predecessor,
                          const std::int64_t (&lateral)[4]) {
    const std::uint8_t* bytes = g.bytes;
    if (bytes[v] >= kLateralTested) {
        // Candidates lie off layer 0 of every cross coordinate, so only the
        // positive offsets can leave the grid, and only near its high end.
        const bool inside = v + lateral[3] < g.voxelCount;
        int empty = 0;
        for (std::int64_t offset : lateral) {
            const std::int64_t n = v + offset;
            empty += (!inside && (n < 0 || n >= g.voxelCount)) || bytes[n] < kMaterial;
        }
        // The marks matter only once an empty side is found.
        if (empty > 0) {
            int marked = 0;
            for (std::int64_t offset : lateral) {
                const std::int64_t n = v + offset;
                if (!inside && (n < 0 || n >= g.voxelCount)) continue;
                marked += bytes[n] >= kMaterial && marks[n] == 1;
            }
            if (marked == 0) {
                marks[v] = 0;
                return false;
            }
        }
    }
    const std::int64_t p = v + predecessor;
    if (p >= 0 && bytes[p] >= kMaterial && marks[p] != 1) {
        marks[v] = 0;
        return false;
    }
    return true;
}

// Bit i of the result is set when p[i] is material, for i < len (len <= 64);
// reads only p[0..len-1].
inline std::uint64_t materialBits(const std::uint8_t* p, std::int64_t len) {
    if (len < 64) {
        std::uint8_t padded[64] = {};
        std::memcpy(padded, p, static_cast<std::size_t>(len));
        return materialBits(padded, 64);
    }
    std::uint64_t bits = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i floor = _mm_set1_epi8(static_cast<char>(kMaterial));
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i material = _mm_cmpeq_epi8(_mm_max_epu8(v, floor), v);
        bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(material))) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) bits |= static_cast<std::uint64_t>(p[i] >= kMaterial) << i;
#endif
    return bits;
}

// The number of set bits, saturated at 2.
inline int countBitsUpTo2(std::uint64_t w) { return (w != 0) + ((w & (w - 1)) != 0); }

// Index of the lowest set bit; w is not 0.
inline int lowestBit(std::uint64_t w) {
#if defined(__GNUC__)
    return __builtin_ctzll(w);
#else
    int n = 0;
    for (; (w & 1) == 0; w >>= 1) ++n;
    return n;
#endif
}

// Calls f(i) for every i in [begin, end) whose mark marks[i] is nonzero at the
// time its block of 16 is read, in ascending order. f may clear marks[i] itself.
template <typename F>
inline void forEachMarked(const std::uint8_t* marks, std::int64_t begin, std::int64_t end, F&& f) {
    std::int64_t i = begin;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= end; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + i));
        std::uint64_t bits = ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero))) & 0xFFFFu;
        for (; bits != 0; bits &= bits - 1) f(i + lowestBit(bits));
    }
#endif
    for (; i < end; ++i) {
        if (marks[i] != 0) f(i);
    }
}

// Axis 0: rows run along x, so the scan is in id order and the list is too.
// A row is read 64 voxels at a time as a material bit mask: an exit is an empty
// voxel whose predecessor is material, and the candidates are the material
// voxels after the row's first exit. Appends the candidates of layer z.
void scanLayerAlongX(const Grid& g, const MarkWindow& marks, std::int64_t z, RowCounters& rows,
                     std::vector<std::uint32_t>& candidates) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t row = z * g.gridXY + y * g.gridX;
        std::uint8_t exits = 0;
        std::uint64_t previous = 0;  // the in-material flag starts cleared
        for (std::int64_t x0 = 0; x0 < g.gridX; x0 += 64) {
            const std::int64_t len = g.gridX - x0 < 64 ? g.gridX - x0 : 64;
            const std::uint64_t inRow = len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
            const std::uint64_t material = materialBits(g.bytes + row + x0, len);
            const std::uint64_t exitBits = ((material << 1) | previous) & ~material & inRow;
            previous = (material >> (len - 1)) & 1;
            std::uint64_t found = material;
            if (exits == 0) {
                if (exitBits == 0) continue;
                found &= ~std::uint64_t{0} << lowestBit(exitBits);
            }
            const int n = exits + countBitsUpTo2(exitBits);
            exits = static_cast<std::uint8_t>(n > 2 ? 2 : n);
            for (; found != 0; found &= found - 1) {
                const std::int64_t id = row + x0 + lowestBit(found);
                candidates.push_back(static_cast<std::uint32_t>(id));
                marks[id] = 1;
            }
        }
        rows.add(exits);
    }
}

// The filter of a layer reads raw marks of the next layer, so the scan runs one
// layer ahead; the list then receives each layer's kept candidates in order.
double passAlongX(const Grid& g, const MarkWindow& marks, std::vector<std::uint32_t>& list) {
    RowCounters rows;
    if (g.gridZ < 2 || g.gridY < 2 || g.gridX < 1) return rows.percentage();  // no rows
    const std::int64_t lateral[4] = {-g.gridXY, -g.gridX, g.gridX, g.gridXY};
    std::vector<std::uint32_t> layer, next;
    scanLayerAlongX(g, marks, 1, rows, layer);
    for (std::int64_t z = 1; z < g.gridZ; ++z) {
        next.clear();
        if (z + 1 < g.gridZ) scanLayerAlongX(g, marks, z + 1, rows, next);
        for (std::uint32_t v : layer) {
            if (keepCandidate(g, marks, v, -1, lateral)) list.push_back(v);
        }
        layer.swap(next);
        clearLayer(g, marks, z - 1);
    }
    clearLayer(g, marks, g.gridZ - 1);
    return rows.percentage();
}

// One layer of rows side by side: row (x, y) of the layer keeps its state in
// exits/inMaterial at rowOf(x, y) (inMaterial holds 0 or 0xFF). Marks the
// candidates of layer z, whose marks are all 0 before.
template <typename RowOf>
void scanLayer(const Grid& g, const MarkWindow& marks, std::int64_t z, std::uint8_t* exits, std::uint8_t* inMaterial,
               RowOf rowOf) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        const std::uint8_t* b = g.bytes + base;
        std::uint8_t* mark = marks.row(base);
        std::uint8_t* e = exits + rowOf(0, y);
        std::uint8_t* in = inMaterial + rowOf(0, y);
        const std::int64_t n = g.gridX;
        std::int64_t x = 1;
#if defined(__SSE2__) || defined(_M_X64)
        // Sixteen rows at a time; most blocks hold no candidate, so their marks
        // are left untouched rather than rewritten with zeros.
        const __m128i floor = _mm_set1_epi8(static_cast<char>(kMaterial));
        const __m128i one = _mm_set1_epi8(1);
        const __m128i two = _mm_set1_epi8(2);
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= n; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i material = _mm_cmpeq_epi8(_mm_max_epu8(v, floor), v);
            const __m128i wasIn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i exited = _mm_andnot_si128(material, wasIn);
            __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + x));
            count = _mm_min_epu8(_mm_add_epi8(count, _mm_and_si128(exited, one)), two);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(e + x), count);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), material);
            const __m128i candidate = _mm_andnot_si128(_mm_cmpeq_epi8(count, zero), material);
            if (_mm_movemask_epi8(candidate) != 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mark + x), _mm_and_si128(candidate, one));
            }
        }
#endif
        for (; x < n; ++x) {
            const bool material = b[x] >= kMaterial;
            if (in[x] != 0 && !material && e[x] < 2) ++e[x];
            in[x] = material ? 0xFF : 0;
            if (material && e[x] != 0) mark[x] = 1;
        }
    }
}

// Decides the marked candidates of layer z in (y, x) order; counts the kept
// ones into kept[keyOf(x, y)].
template <typename KeyOf>
void filterLayer(const Grid& g, const MarkWindow& marks, std::int64_t z, std::int64_t predecessor,
                 const std::int64_t (&lateral)[4], std::uint32_t* kept, KeyOf keyOf) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        forEachMarked(marks.row(base), 1, g.gridX, [&](std::int64_t x) {
            if (keepCandidate(g, marks, base + x, predecessor, lateral)) ++kept[keyOf(x, y)];
        });
    }
}

// filterLayer that also appends the kept voxels to keptIds, in id order.
template <typename KeyOf>
void filterLayerGathering(const Grid& g, const MarkWindow& marks, std::int64_t z, std::int64_t predecessor,
                          const std::int64_t (&lateral)[4], std::uint32_t* kept, KeyOf keyOf,
                          std::vector<std::uint32_t>& keptIds) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        forEachMarked(marks.row(base), 1, g.gridX, [&](std::int64_t x) {
            if (keepCandidate(g, marks, base + x, predecessor, lateral)) {
                ++kept[keyOf(x, y)];
                keptIds.push_back(static_cast<std::uint32_t>(base + x));
            }
        });
    }
}

// Turns counts into start offsets (in key order) and returns the total.
std::uint32_t startOffsets(std::vector<std::uint32_t>& counts) {
    std::uint32_t total = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = total;
        total += n;
    }
    return total;
}

// Writes the kept (still marked) voxels of layer z to out[offset[keyOf(x, y)]++].
template <typename KeyOf>
void scatterLayer(const Grid& g, const MarkWindow& marks, std::int64_t z, std::uint32_t* offsets,
                  std::uint32_t* out, KeyOf keyOf) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        forEachMarked(marks.row(base), 1, g.gridX, [&](std::int64_t x) {
            out[offsets[keyOf(x, y)]++] = static_cast<std::uint32_t>(base + x);
        });
    }
}

// Axis 1: rows run along y; the list goes layer by layer, x-major inside one.
double passAlongY(const Grid& g, const MarkWindow& marks, std::vector<std::uint32_t>& list) {
    RowCounters rows;
    if (g.gridZ < 2 || g.gridY < 2 || g.gridX < 2) return rows.percentage();
    const std::size_t width = static_cast<std::size_t>(g.gridX);
    std::vector<std::uint8_t> exits(width), inMaterial(width);
    std::vector<std::uint32_t> kept(width);
    auto rowOf = [](std::int64_t, std::int64_t) { return std::int64_t{0}; };
    auto keyOf = [](std::int64_t x, std::int64_t) { return x; };
    const std::int64_t lateral[4] = {-g.gridXY, -1, 1, g.gridXY};

    auto scan = [&](std::int64_t z) {
        std::memset(exits.data(), 0, width);
        std::memset(inMaterial.data(), 0, width);
        scanLayer(g, marks, z, exits.data(), inMaterial.data(), rowOf);
        for (std::size_t x = 1; x < width; ++x) rows.add(exits[x]);
    };
    // The filter of a layer reads raw candidate marks of the next one.
    scan(1);
    for (std::int64_t z = 1; z < g.gridZ; ++z) {
        if (z + 1 < g.gridZ) scan(z + 1);
        std::memset(kept.data(), 0, width * sizeof(std::uint32_t));
        filterLayer(g, marks, z, -g.gridX, lateral, kept.data(), keyOf);
        const std::size_t start = list.size();
        const std::uint32_t total = startOffsets(kept);
        list.resize(start + total);
        scatterLayer(g, marks, z, kept.data(), list.data() + start, keyOf);
        clearLayer(g, marks, z - 1);
    }
    clearLayer(g, marks, g.gridZ - 1);
    return rows.percentage();
}

// Axis 2: rows run along z, one per column (x, y); the list is column-major.
// The kept voxels are gathered in id order, so within a column by z, and
// then placed column by column.
double passAlongZ(const Grid& g, const MarkWindow& marks, std::vector<std::uint32_t>& list) {
    RowCounters rows;
    if (g.gridZ < 2 || g.gridY < 2 || g.gridX < 2) return rows.percentage();
    const std::size_t columns = static_cast<std::size_t>(g.gridXY);
    std::vector<std::uint8_t> exits(columns), inMaterial(columns);
    std::vector<std::uint32_t> kept(columns);
    const std::int64_t gridX = g.gridX;
    auto rowOf = [gridX](std::int64_t x, std::int64_t y) { return x + gridX * y; };
    auto keyOf = rowOf;
    const std::int64_t lateral[4] = {-g.gridX, -1, 1, g.gridX};

    std::vector<std::uint32_t>& keptIds = list;  // in id order until placed
    std::vector<std::uint32_t> placed;
    for (std::int64_t z = 1; z < g.gridZ; ++z) {
        if (z >= 3) clearLayer(g, marks, z - 3);  // the slot layer z takes
        scanLayer(g, marks, z, exits.data(), inMaterial.data(), rowOf);
        filterLayerGathering(g, marks, z, -g.gridXY, lateral, kept.data(), keyOf, keptIds);
    }
    for (std::int64_t z = g.gridZ - 3 < 0 ? 0 : g.gridZ - 3; z < g.gridZ; ++z) clearLayer(g, marks, z);
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        for (std::int64_t x = 1; x < g.gridX; ++x) rows.add(exits[static_cast<std::size_t>(rowOf(x, y))]);
    }
    const std::uint32_t total = startOffsets(kept);
    placed.resize(total);
    std::int64_t layerStart = 0;
    for (std::uint32_t v : keptIds) {
        while (static_cast<std::int64_t>(v) >= layerStart + g.gridXY) layerStart += g.gridXY;
        placed[kept[static_cast<std::size_t>(static_cast<std::int64_t>(v) - layerStart)]++] = v;
    }
    list.swap(placed);
    return rows.percentage();
}

// Material voxels of the grid: no list can hold more.
std::size_t materialCount(const Grid& g) {
    const std::int64_t count = g.voxelCount;
    std::size_t n = 0;
    std::int64_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i floor = _mm_set1_epi8(static_cast<char>(kMaterial));
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= count) {
        // Byte counters take at most 255 blocks before they are summed.
        const std::int64_t end = count - i > 255 * 16 ? i + 255 * 16 : count;
        __m128i counts = zero;
        for (; i + 16 <= end; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.bytes + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_max_epu8(v, floor), v));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < count; ++i) n += g.bytes[i] >= kMaterial;
    return n;
}

}  // namespace

void inspectUndercuts(VelidorInteractiveSolver::MouldingInspectors& m) {
    const Grid g{{m.grid}, m.voxels.data()};
    for (int a = 0; a < 3; ++a) {
        m.undercutVoxels[a].clear();
        m.undercutPercentages[a] = 0.0;
    }
    // One three-layer mark window serves the three passes: each leaves it all zero.
    const bool twoLayers = g.gridZ >= 2 && g.gridXY > 0;
    const std::uint32_t windowSize = twoLayers ? 3 * static_cast<std::uint32_t>(g.gridXY) : 1;
    std::vector<std::uint8_t> window(windowSize);
    const MarkWindow marks{window.data(), windowSize};
    using Pass = double (*)(const Grid&, const MarkWindow&, std::vector<std::uint32_t>&);
    const Pass passes[3] = {passAlongX, passAlongY, passAlongZ};
    // Lists that grow by doubling would copy themselves and touch twice their
    // memory; once reserved, they keep their room for the next call.
    std::size_t bound = 0;
    bool counted = false;
    for (int a = 0; a < 3; ++a) {
        std::vector<std::uint32_t>& list = m.undercutVoxels[a];
        try {
            if (list.capacity() == 0) {
                if (!counted) bound = materialCount(g);
                counted = true;
                list.reserve(bound);
            }
            m.undercutPercentages[a] = passes[a](g, marks, list);
        } catch (...) {
            list.clear();  // unfiltered candidates are no result
            throw;
        }
    }
}

}  // namespace velidor
