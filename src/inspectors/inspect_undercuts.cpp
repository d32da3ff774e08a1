#include "inspectors/inspect_undercuts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velidor {

namespace {

// The scans along y and z walk their rows side by side, a layer at a time, so
// that memory is read in id order; the filter then runs in that order too.
// That gives the same decisions as the filter in list order: every neighbour a
// decision reads lies either before the voxel in both orders (its decision is
// made) or after it in both (still a raw candidate mark). The kept voxels are
// finally written out in the list order of the axis.

constexpr std::uint8_t kMaterial = 240;
constexpr std::uint8_t kLateralTested = 248;

struct Grid {
    const std::uint8_t* bytes;
    std::int64_t count;
    std::int64_t gridX, gridY, gridZ, gridXY;
};

// True when one of the eight bytes of w is nonzero.
inline bool anyByte(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w != 0;
}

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

// The filter decision for candidate v: false (and its mark cleared) when it
// touches empty space sideways with no candidate beside it, or when its
// predecessor is material but not a kept candidate.
inline bool keepCandidate(const Grid& g, std::uint8_t* marks, std::int64_t v, std::int64_t predecessor,
                          const std::int64_t (&lateral)[4]) {
    const std::uint8_t* bytes = g.bytes;
    if (bytes[v] >= kLateralTested) {
        int empty = 0;
        int marked = 0;
        for (std::int64_t offset : lateral) {
            const std::int64_t n = v + offset;
            if (n < 0 || n >= g.count || bytes[n] < kMaterial) {
                ++empty;
            } else if (marks[n] == 1) {
                ++marked;
            }
        }
        if (empty > 0 && marked == 0) {
            marks[v] = 0;
            return false;
        }
    }
    const std::int64_t p = v + predecessor;
    if (p >= 0 && bytes[p] >= kMaterial && marks[p] != 1) {
        marks[v] = 0;
        return false;
    }
    return true;
}

// Axis 0: rows run along x, so the scan is in id order and the list is too.
double passAlongX(const Grid& g, std::uint8_t* marks, std::vector<std::uint32_t>& list) {
    RowCounters rows;
    const std::uint8_t* bytes = g.bytes;
    for (std::int64_t z = 1; z < g.gridZ; ++z) {
        for (std::int64_t y = 1; y < g.gridY; ++y) {
            const std::int64_t row = z * g.gridXY + y * g.gridX;
            std::uint8_t exits = 0;
            bool inMaterial = false;
            std::int64_t x = 0;
            while (x < g.gridX) {
                // Empty space before the first exit changes nothing: step over it a word at a time.
                if (!inMaterial && x + 8 <= g.gridX) {
                    std::uint64_t w;
                    std::memcpy(&w, bytes + row + x, sizeof w);
                    const std::uint64_t t = ~w & 0xF0F0F0F0F0F0F0F0ull;  // zero byte: material
                    if (((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0) {
                        x += 8;
                        continue;
                    }
                }
                const std::int64_t id = row + x;
                if (bytes[id] >= kMaterial) {
                    if (exits > 0) {
                        list.push_back(static_cast<std::uint32_t>(id));
                        marks[id] = 1;
                    }
                    inMaterial = true;
                } else {
                    if (inMaterial && exits < 2) ++exits;
                    inMaterial = false;
                }
                ++x;
            }
            rows.add(exits);
        }
    }
    const std::int64_t lateral[4] = {-g.gridXY, -g.gridX, g.gridX, g.gridXY};
    std::size_t kept = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::uint32_t v = list[k];
        if (keepCandidate(g, marks, v, -1, lateral)) list[kept++] = v;
    }
    list.resize(kept);
    return rows.percentage();
}

// One layer of rows side by side: the rows cross the layer along `step`
// (gridX for axis 1, rows along y) with state per row in exits/inMaterial,
// indexed by rowOf(x, y). Marks the candidates of the layer.
template <typename RowOf>
void scanLayer(const Grid& g, std::uint8_t* marks, std::int64_t z, std::uint8_t* exits, std::uint8_t* inMaterial,
               RowOf rowOf) {
    const std::uint8_t* bytes = g.bytes;
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        std::uint8_t* e = exits + rowOf(0, y);
        std::uint8_t* in = inMaterial + rowOf(0, y);
        for (std::int64_t x = 1; x < g.gridX; ++x) {
            const std::uint8_t material = bytes[base + x] >= kMaterial;
            const std::uint8_t exited = static_cast<std::uint8_t>(in[x] & (material ^ 1));
            const std::uint8_t n = static_cast<std::uint8_t>(e[x] + exited);
            e[x] = n > 2 ? 2 : n;
            marks[base + x] = static_cast<std::uint8_t>(material & (e[x] != 0));
            in[x] = material;
        }
    }
}

// Decides the marked candidates of layer z in (y, x) order; counts the kept
// ones into kept[keyOf(x, y)].
template <typename KeyOf>
void filterLayer(const Grid& g, std::uint8_t* marks, std::int64_t z, std::int64_t predecessor,
                 const std::int64_t (&lateral)[4], std::uint32_t* kept, KeyOf keyOf) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        std::int64_t x = 1;
        while (x < g.gridX) {
            if (x + 8 <= g.gridX && !anyByte(marks + base + x)) {
                x += 8;
                continue;
            }
            const std::int64_t v = base + x;
            if (marks[v] == 1 && keepCandidate(g, marks, v, predecessor, lateral)) ++kept[keyOf(x, y)];
            ++x;
        }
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
void scatterLayer(const Grid& g, const std::uint8_t* marks, std::int64_t z, std::uint32_t* offsets,
                  std::uint32_t* out, KeyOf keyOf) {
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        const std::int64_t base = z * g.gridXY + y * g.gridX;
        std::int64_t x = 1;
        while (x < g.gridX) {
            if (x + 8 <= g.gridX && !anyByte(marks + base + x)) {
                x += 8;
                continue;
            }
            if (marks[base + x] == 1) out[offsets[keyOf(x, y)]++] = static_cast<std::uint32_t>(base + x);
            ++x;
        }
    }
}

// Axis 1: rows run along y; the list goes layer by layer, x-major inside one.
double passAlongY(const Grid& g, std::uint8_t* marks, std::vector<std::uint32_t>& list) {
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
    }
    return rows.percentage();
}

// Axis 2: rows run along z, one per column (x, y); the list is column-major.
double passAlongZ(const Grid& g, std::uint8_t* marks, std::vector<std::uint32_t>& list) {
    RowCounters rows;
    if (g.gridZ < 2 || g.gridY < 2 || g.gridX < 2) return rows.percentage();
    const std::size_t columns = static_cast<std::size_t>(g.gridXY);
    std::vector<std::uint8_t> exits(columns), inMaterial(columns);
    std::vector<std::uint32_t> kept(columns);
    const std::int64_t gridX = g.gridX;
    auto rowOf = [gridX](std::int64_t x, std::int64_t y) { return x + gridX * y; };
    auto keyOf = rowOf;
    const std::int64_t lateral[4] = {-g.gridX, -1, 1, g.gridX};

    for (std::int64_t z = 1; z < g.gridZ; ++z) {
        scanLayer(g, marks, z, exits.data(), inMaterial.data(), rowOf);
        filterLayer(g, marks, z, -g.gridXY, lateral, kept.data(), keyOf);
    }
    for (std::int64_t y = 1; y < g.gridY; ++y) {
        for (std::int64_t x = 1; x < g.gridX; ++x) rows.add(exits[static_cast<std::size_t>(rowOf(x, y))]);
    }
    const std::uint32_t total = startOffsets(kept);
    list.resize(total);
    for (std::int64_t z = 1; z < g.gridZ; ++z) scatterLayer(g, marks, z, kept.data(), list.data(), keyOf);
    return rows.percentage();
}

}  // namespace

void inspectUndercuts(VelidorInteractiveSolver::MouldingInspectors& m) {
    const Grid g{m.voxels.data(), static_cast<std::int64_t>(m.voxels.size()), m.gridX, m.gridY, m.gridZ, m.gridXY};
    for (int a = 0; a < 3; ++a) {
        m.undercutVoxels[a].clear();
        m.undercutPercentages[a] = 0.0;
    }
    // One mark array serves the three passes: after a pass only its kept
    // voxels are marked, and clearing those restores the all-zero start.
    std::vector<std::uint8_t> marks(m.voxels.size());
    using Pass = double (*)(const Grid&, std::uint8_t*, std::vector<std::uint32_t>&);
    const Pass passes[3] = {passAlongX, passAlongY, passAlongZ};
    for (int a = 0; a < 3; ++a) {
        std::vector<std::uint32_t>& list = m.undercutVoxels[a];
        try {
            m.undercutPercentages[a] = passes[a](g, marks.data(), list);
        } catch (...) {
            list.clear();  // unfiltered candidates are no result
            throw;
        }
        for (std::uint32_t v : list) marks[v] = 0;
    }
}

}  // namespace velidor
