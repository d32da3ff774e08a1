/*
 * Runs CreateWeldLines, GetVoxelsOnWeldLines and ReleseWeldLines on small grids and compares the
 * listed ids and scores with values worked out by hand. WeldGrid::find makes the three calls in
 * the order they need and returns plain copies; tests of refused input, null arguments or guarded
 * memory call the interface directly. The expected scores are 8 * lower / (5.5 * count), the
 * smaller of the ratio over all part neighbours (bytes from 240 up) and the one over those above
 * 240. A voxel above 240 is expected in the list when its score exceeds 1 and at least 16
 * neighbours are part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "VelidorInteractiveSolver.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

// Comparisons with NaN are false, so a NaN is not lower than anything and nothing is lower than
// it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A grid with one value per voxel (valueIndex is the identity), sized exactly
// so that a read past any array shows under the address sanitizer.
struct WeldGrid {
    int gridX, gridY, gridZ;
    std::vector<unsigned char> voxels;
    std::vector<float> values;
    std::vector<unsigned int> index;

    // The other arrays take their size from voxels, so voxels has to stay declared before them.
    WeldGrid(int x, int y, int z, unsigned char byte = 0, float value = 0.0f)
        : gridX(x), gridY(y), gridZ(z), voxels(static_cast<std::size_t>(x) * y * z, byte),
          values(voxels.size(), value), index(voxels.size()) {
        for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<unsigned int>(i);
    }
    // Does no range check. id(-1, 2, 2) in a 5 x 5 x 5 grid is 59, the same as id(4, 1, 2), and a
    // negative sum turns into a huge unsigned id, so callers compare the result with the voxel
    // count before indexing.
    unsigned int id(int x, int y, int z) const { return static_cast<unsigned int>(x + gridX * (y + gridY * z)); }

    struct Result {
        bool created = false;
        unsigned int weldCount = 0;
        std::vector<unsigned int> ids;
        std::vector<float> scores;
    };
    // Takes the ids by value so that a test can pass a braced list and the interface still gets a
    // writable array.
    Result find(std::vector<unsigned int> examined) {
        Result r;
        // A preset that is not a plausible count: it stays visible when the call is refused and
        // leaves the count alone.
        r.weldCount = 0xDEADBEEFu;
        VoxelMeshWeldLines* w =
            api::CreateWeldLines(voxels.data(), gridX, gridY, gridZ, static_cast<int>(examined.size()),
                                 examined.data(), values.data(), index.data(), r.weldCount);
        r.created = w != nullptr;
        if (w == nullptr) return r;
        // The getter is given no lengths, so both arrays must hold weldCount entries before the
        // call.
        r.ids.assign(r.weldCount, 0);
        r.scores.assign(r.weldCount, 0.0f);
        const bool any = api::GetVoxelsOnWeldLines(w, r.ids.data(), r.scores.data());
        // The getter's return value has to agree with the count: false for an empty list.
        EXPECT_EQ(any, r.weldCount > 0);
        api::ReleseWeldLines(w);
        return r;
    }
};

// The 26 neighbours of the centre of a 3 x 3 x 3 stencil, in offset order.
std::vector<unsigned int> stencilAround(const WeldGrid& g, int x, int y, int z) {
    // dx runs fastest, so the ids around an inner voxel ascend: around 62 in a 5 x 5 x 5 grid they
    // go from 31 to 93. Ids beyond the grid are kept.
    std::vector<unsigned int> ids;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0 || dz != 0) ids.push_back(g.id(x + dx, y + dy, z + dz));
    return ids;
}

// The centre of a 5 x 5 x 5 grid (value 10, byte 255) with `above` neighbours
// at 255, `at` neighbours at 240, the rest outside; the first `aboveLower` of
// the 255s and the first `atLower` of the 240s hold 0, the others 10.
struct ScoreCase {
    const char* what;
    // above + at may not exceed 26, since both groups index the same stencil.
    int above, aboveLower, at, atLower;
    bool listed;
    double score;  // when listed
};

TEST(WeldLines, ScoresTheCentreAgainstItsPartNeighbours) {
    // With 26 neighbours above 240, 18 lower give 144 / 143 and 17 give 136 / 143, which is below
    // 1. In the case where the all-neighbour ratio is the smaller, 20 of 20 above 240 give 16 /
    // 11, but 20 of 26 overall give 160 / 143. With no neighbour above 240 the second ratio is 0 /
    // 0, hence the NaN case.
    const ScoreCase cases[] = {
        {"26 above 240, 18 lower", 26, 18, 0, 0, true, 144.0 / 143.0},
        {"26 above 240, 17 lower", 26, 17, 0, 0, false, 0},
        {"16 part neighbours, 11 lower: exactly 1", 16, 11, 0, 0, false, 0},
        {"16 part neighbours, 12 lower", 16, 12, 0, 0, true, 12.0 / 11.0},
        {"15 part neighbours, all lower", 15, 15, 0, 0, false, 0},
        {"all 26 at 240: NaN score", 0, 0, 26, 26, false, 0},
        {"all lower", 26, 26, 0, 0, true, 16.0 / 11.0},
        {"equal values", 26, 0, 0, 0, false, 0},
        {"the all-neighbour ratio is the smaller", 20, 20, 6, 0, true, 160.0 / 143.0},
        {"the above-240 ratio is the smaller", 16, 12, 10, 10, true, 12.0 / 11.0},
        {"240s fill up the 16 needed", 10, 10, 6, 6, true, 16.0 / 11.0},
    };
    for (const ScoreCase& c : cases) {
        WeldGrid g(5, 5, 5);
        const unsigned int centre = g.id(2, 2, 2);
        g.voxels[centre] = 255;
        g.values[centre] = 10.0f;
        const std::vector<unsigned int> around = stencilAround(g, 2, 2, 2);
        for (int k = 0; k < c.above; ++k) {
            g.voxels[around[k]] = 255;
            g.values[around[k]] = k < c.aboveLower ? 0.0f : 10.0f;
        }
        // The 240s start after the first c.above stencil entries, so the two groups never overlap.
        for (int k = 0; k < c.at; ++k) {
            g.voxels[around[c.above + k]] = 240;
            g.values[around[c.above + k]] = k < c.atLower ? 0.0f : 10.0f;
        }
        const auto r = g.find({centre});
        ASSERT_TRUE(r.created) << c.what;
        if (!c.listed) {
            EXPECT_EQ(r.weldCount, 0u) << c.what;
            continue;
        }
        ASSERT_EQ(r.weldCount, 1u) << c.what;
        EXPECT_EQ(r.ids[0], centre) << c.what;
        // Compared exactly: the expected quotient is computed in double and rounded to float once.
        EXPECT_EQ(r.scores[0], static_cast<float>(c.score)) << c.what;
        EXPECT_GT(r.scores[0], 1.0f) << c.what;
    }
}

TEST(WeldLines, OnlyVoxelsAbove240AreListedAndNaNIsNeverLower) {
    struct Case {
        const char* what;
        unsigned char centreByte;
        float centreValue;
        int nanNeighbours;  // of the 18 lower ones
        bool listed;
    } cases[] = {
        {"centre 241", 241, 10.0f, 0, true},
        {"centre 240", 240, 10.0f, 0, false},
        {"centre 239", 239, 10.0f, 0, false},
        {"NaN centre", 255, kNaN, 0, false},
        {"one lower neighbour NaN leaves 17", 255, 10.0f, 1, false},
    };
    for (const Case& c : cases) {
        WeldGrid g(5, 5, 5, 255, 10.0f);
        const unsigned int centre = g.id(2, 2, 2);
        g.voxels[centre] = c.centreByte;
        g.values[centre] = c.centreValue;
        const std::vector<unsigned int> around = stencilAround(g, 2, 2, 2);
        // 18 is the smallest number of lower neighbours that lists a voxel with 26 part
        // neighbours, so losing a single one to NaN is enough to drop it.
        for (int k = 0; k < 18; ++k) g.values[around[k]] = k < c.nanNeighbours ? kNaN : 0.0f;
        EXPECT_EQ(g.find({centre}).weldCount, c.listed ? 1u : 0u) << c.what;
    }
}

TEST(WeldLines, ListFollowsExaminedIdsWithRepeatsAndSkipsIdsOutsideTheGrid) {
    WeldGrid g(9, 5, 5, 255, 0.0f);
    const unsigned int a = g.id(2, 2, 2);
    const unsigned int b = g.id(6, 2, 2);
    // The peaks are four apart along x, so their stencils share no voxel and each sees 26 zeros.
    // The stencil of (4, 2, 2) covers x = 3 to 5 and touches neither peak; that voxel equals all
    // its neighbours and is not listed.
    g.values[a] = 5.0f;
    g.values[b] = 7.0f;
    // The first id past the grid, 9 * 5 * 5 = 225.
    const unsigned int outside = static_cast<unsigned int>(g.voxels.size());
    const auto r = g.find({b, outside, a, g.id(4, 2, 2), UINT_MAX, b});
    ASSERT_TRUE(r.created);
    EXPECT_EQ(r.ids, (std::vector<unsigned int>{b, a, b}));
    EXPECT_EQ(r.scores, (std::vector<float>(3, static_cast<float>(16.0 / 11.0))));
}

TEST(WeldLines, UsesTheCallersValueIndex) {
    // Values parallel to the examined ids, reached through the inverse order.
    WeldGrid g(5, 5, 5, 255);
    std::vector<unsigned int> order(g.voxels.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<unsigned int>(order.size() - 1 - k);
    const unsigned int centre = g.id(2, 2, 2);
    std::vector<float> values(order.size(), 1.0f);
    for (std::size_t k = 0; k < order.size(); ++k) {
        // values[k] belongs to voxel order[k], so the index maps that voxel back to k: voxel 124
        // is examined first and reads values[0].
        g.index[order[k]] = static_cast<unsigned int>(k);
        if (order[k] == centre) values[k] = 2.0f;
    }
    g.values = values;
    const auto r = g.find(order);
    EXPECT_EQ(r.ids, std::vector<unsigned int>{centre});
}

// Neighbours beyond the grid count as outside, so a part filling the grid to its
// high faces loses them from the 26; the wrap to the next row inside the grid stays.
TEST(WeldLines, NeighboursBeyondTheGridAreOutside) {
    struct Case {
        const char* what;
        int x, y, z;
        // Counted on linear ids: (4, 4, 4) is the last id, 124, so only the 13 negative offsets
        // stay in the grid, and voxel 0 keeps only the 13 positive ones. For (2, 2, 4) the nine
        // offsets with dz = +1 fall out.
        int partNeighbours;
    } cases[] = {
        {"top layer middle", 2, 2, 4, 17},
        {"high corner", 4, 4, 4, 13},
        {"low corner", 0, 0, 0, 13},
    };
    for (const Case& c : cases) {
        WeldGrid g(5, 5, 5, 255, 0.0f);
        const unsigned int v = g.id(c.x, c.y, c.z);
        g.values[v] = 1.0f;
        const auto r = g.find({v});
        ASSERT_TRUE(r.created) << c.what;
        // All part neighbours lower: 16/11 once at least 16 of them remain.
        EXPECT_EQ(r.weldCount, c.partNeighbours >= 16 ? 1u : 0u) << c.what;
    }
    {
        // At x = gridX - 1 the dx = +1 offsets wrap into x = 0 of the next row and
        // count: 18 of 26 lower (the 9 wrapped ones among them) gives 144 / 143,
        // while dropping the wrapped ones would leave 9 of 17.
        WeldGrid g(5, 5, 5, 255, 5.0f);
        const unsigned int v = g.id(4, 2, 2);
        int lower = 0;
        // dx = 1 comes first so that the nine wrapped neighbours are among the lower ones; eight
        // from dx = 0 and one from dx = -1 make up the 18.
        for (int dx : {1, 0, -1}) {
            for (int dz = -1; dz <= 1; ++dz) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if ((dx == 0 && dy == 0 && dz == 0) || lower == 18) continue;
                    // Unsigned arithmetic wraps, so a negative offset still lands on the right id.
                    g.values[v + 25 * dz + 5 * dy + dx] = 0.0f;
                    ++lower;
                }
            }
        }
        const auto r = g.find({v});
        ASSERT_EQ(r.weldCount, 1u);
        EXPECT_EQ(r.scores[0], static_cast<float>(144.0 / 143.0));
    }
    // 17 in-grid neighbours with 13 lower: 104 / 93.5, so exactly those 17 count.
    WeldGrid g(5, 5, 5, 255, 5.0f);
    const unsigned int v = g.id(2, 2, 4);
    int lower = 0;
    for (unsigned int n : stencilAround(g, 2, 2, 4)) {
        // Without the size test the nine ids of the layer above would be written past the end of
        // values.
        if (n < g.voxels.size() && lower < 13) {
            g.values[n] = 0.0f;
            ++lower;
        }
    }
    const auto r = g.find({v});
    ASSERT_EQ(r.weldCount, 1u);
    // If those nine counted as part, the ratio would be 104 / 143 and the voxel would not be
    // listed at all.
    EXPECT_EQ(r.scores[0], static_cast<float>(13.0 * 8 / (17 * 5.5)));
}

// Bytes that end where an inaccessible page begins: a read past them faults
// in any build, not only under the address sanitizer.
class GuardedBytes {
public:
    explicit GuardedBytes(std::size_t n) : n_(n) {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        // Rounds n up to whole pages and adds one page for the guard. With 4096-byte pages, 125
        // bytes take a span of 8192.
        span_ = (n + page_ - 1) / page_ * page_ + page_;
#ifdef _WIN32
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, span_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        // A null base_ marks a failed setup; data() then returns null and the destructor does
        // nothing.
        if (base_ != nullptr && !VirtualProtect(base_ + span_ - page_, page_, PAGE_NOACCESS, &old)) base_ = nullptr;
#else
        void* p = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
        if (base_ != nullptr && mprotect(base_ + span_ - page_, page_, PROT_NONE) != 0) base_ = nullptr;
#endif
    }
    ~GuardedBytes() {
        if (base_ == nullptr) return;
#ifdef _WIN32
        // MEM_RELEASE requires a size of 0 and gives back the whole reservation, whereas munmap
        // below needs the full span.
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, span_);
#endif
    }
    // A copy would unmap the same pages a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    // Places the bytes flush against the guard page: for n = 125 and 4096-byte pages they start at
    // offset 3971 and end at 4096. The pointer is therefore generally not aligned.
    unsigned char* data() const { return base_ == nullptr ? nullptr : base_ + span_ - page_ - n_; }

private:
    std::size_t n_, page_ = 0, span_ = 0;
    unsigned char* base_ = nullptr;
};

TEST(WeldLines, VoxelZeroIsANeighbourAtTheOriginCorner) {
    // (0, 1, 1) reaches below id 0 only by dx = -1, dy = -1, dz = -1: voxel 0
    // (dy = -1, dz = -1) is one of its 25 part neighbours, 18 of them lower.
    WeldGrid g(5, 5, 5, 255, 10.0f);
    const unsigned int v = g.id(0, 1, 1);
    g.values[v] = 5.0f;
    int lower = 0;
    for (unsigned int n : stencilAround(g, 0, 1, 1)) {
        // Voxel 0 is always lowered but left out of the counter, so 17 others plus voxel 0 make
        // 18. The size test drops the id that (-1, 0, 0) wraps to.
        if (n == 0 || (n < g.voxels.size() && lower < 17)) {
            g.values[n] = 0.0f;
            lower += n != 0;
        }
    }
    ASSERT_EQ(g.values[0], 0.0f);
    const auto r = g.find({v});
    ASSERT_EQ(r.weldCount, 1u);
    // Leaving voxel 0 out would give 17 of 24, or 136 / 132, so the score shows whether it was
    // counted.
    EXPECT_EQ(r.scores[0], static_cast<float>(18.0 * 8 / (25 * 5.5)));
}

TEST(WeldLines, TheLastVoxelsNeighboursEndAtTheGrid) {
    // Arrays one entry longer than the 5 x 5 x 5 grid, the extra byte part
    // material and not lower: (4, 3, 3) + (1, 1, 1) names it, and must not count.
    WeldGrid g(5, 5, 5, 255, 10.0f);
    g.voxels.push_back(255);
    g.values.push_back(10.0f);
    g.index.push_back(125);
    const unsigned int v = g.id(4, 3, 3);
    // 31 = 25 + 5 + 1 is the largest offset in this grid.
    ASSERT_EQ(v + 31, 125u);
    g.values[v] = 5.0f;
    int lower = 0;
    for (unsigned int n : stencilAround(g, 4, 3, 3)) {
        if (n < 125 && lower < 18) {
            g.values[n] = 0.0f;
            ++lower;
        }
    }
    const auto r = g.find({v});
    ASSERT_EQ(r.weldCount, 1u);
    // Counting the extra entry would make it 18 of 26, or 144 / 143.
    EXPECT_EQ(r.scores[0], static_cast<float>(18.0 * 8 / (25 * 5.5)));
}

TEST(WeldLines, ExaminedIdOfTheVoxelCountIsNeverRead) {
    WeldGrid g(5, 5, 5, 255, 0.0f);
    GuardedBytes bytes(g.voxels.size());
    ASSERT_NE(bytes.data(), nullptr);
    // The copy ends at the guard page, so reading byte 125 faults.
    std::copy(g.voxels.begin(), g.voxels.end(), bytes.data());
    unsigned int examined[] = {125, g.id(2, 2, 2)};
    unsigned int weldCount = 77;
    VoxelMeshWeldLines* w = api::CreateWeldLines(bytes.data(), 5, 5, 5, 2, examined, g.values.data(),
                                                 g.index.data(), weldCount);
    ASSERT_NE(w, nullptr);
    // The second id is a valid voxel, but all values are equal, so nothing is lower and the count
    // is 0.
    EXPECT_EQ(weldCount, 0u);
    api::ReleseWeldLines(w);
}

TEST(WeldLines, NothingExaminedGivesAnEmptyHandle) {
    for (int count : {0, -3}) {
        WeldGrid g(3, 3, 3, 255);
        unsigned int weldCount = 77;
        // With nothing to examine the ids, values and index may be null. The result is still a
        // handle that has to be released.
        VoxelMeshWeldLines* w = api::CreateWeldLines(g.voxels.data(), 3, 3, 3, count, nullptr, nullptr, nullptr,
                                                     weldCount);
        ASSERT_NE(w, nullptr) << count;
        EXPECT_EQ(weldCount, 0u);
        // Presets that show the getter writes nothing for an empty list.
        unsigned int id = 99;
        float score = -1.0f;
        EXPECT_FALSE(api::GetVoxelsOnWeldLines(w, &id, &score));
        EXPECT_EQ(id, 99u);
        EXPECT_EQ(score, -1.0f);
        api::ReleseWeldLines(w);
    }
}

TEST(WeldLines, RefusedInputsGiveNullAndLeaveWeldCountAlone) {
    WeldGrid g(5, 5, 5, 255, 0.0f);
    // The centre is higher than all 26 neighbours, so the unchanged arguments would list it and
    // each refusal comes from the one argument a case alters.
    g.values[g.id(2, 2, 2)] = 1.0f;
    unsigned int examined[1] = {g.id(2, 2, 2)};
    unsigned char* v = g.voxels.data();
    float* f = g.values.data();
    unsigned int* i = g.index.data();
    struct Case {
        const char* what;
        unsigned char* voxels;
        // 65536 * 65536 * 5 is 5 * 2^32, whose low 32 bits are 0, so a product kept in 32 bits
        // would look like an empty grid.
        int gx, gy, gz;
        unsigned int* examined;
        float* values;
        unsigned int* index;
    } cases[] = {
        {"null voxels", nullptr, 5, 5, 5, examined, f, i},
        {"null examined ids", v, 5, 5, 5, nullptr, f, i},
        {"null values", v, 5, 5, 5, examined, nullptr, i},
        {"null index", v, 5, 5, 5, examined, f, nullptr},
        {"negative size", v, 5, -5, 5, examined, f, i},
        {"grid beyond a signed 32-bit count", v, 65536, 65536, 5, examined, f, i},
    };
    for (const Case& c : cases) {
        unsigned int weldCount = 77;
        EXPECT_EQ(api::CreateWeldLines(c.voxels, c.gx, c.gy, c.gz, 1, c.examined, c.values, c.index, weldCount),
                  nullptr)
            << c.what;
        EXPECT_EQ(weldCount, 77u) << c.what;
    }
}

TEST(WeldLines, GetterWithNullArraysWritesOnlyTheOthers) {
    WeldGrid g(5, 5, 5, 255, 0.0f);
    const unsigned int centre = g.id(2, 2, 2);
    g.values[centre] = 1.0f;
    unsigned int examined[1] = {centre};
    unsigned int weldCount = 0;
    VoxelMeshWeldLines* w = api::CreateWeldLines(g.voxels.data(), 5, 5, 5, 1, examined, g.values.data(),
                                                 g.index.data(), weldCount);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(weldCount, 1u);
    // The caller's arrays may go once the handle exists.
    g.voxels.assign(g.voxels.size(), 0);
    unsigned int id = 0;
    float score = 0.0f;
    // Each call fills one array; the checks below need both calls to have read the same single
    // entry.
    EXPECT_TRUE(api::GetVoxelsOnWeldLines(w, &id, nullptr));
    EXPECT_TRUE(api::GetVoxelsOnWeldLines(w, nullptr, &score));
    EXPECT_EQ(id, centre);
    EXPECT_EQ(score, static_cast<float>(16.0 / 11.0));
    api::ReleseWeldLines(w);
    // A null handle reads as an empty list, and releasing it has to return normally.
    EXPECT_FALSE(api::GetVoxelsOnWeldLines(nullptr, &id, &score));
    api::ReleseWeldLines(nullptr);
}

TEST(WeldLines, NarrowGridsStayInsideTheirArrays) {
    // Every voxel of a 1- or 2-wide grid lies on the outer layer; none of them
    // has 16 part neighbours inside these small grids except through repeats.
    for (int gx : {1, 2}) {
        for (int gy : {1, 2, 3}) {
            WeldGrid g(gx, gy, 4, 255, 0.0f);
            std::vector<unsigned int> all(g.voxels.size());
            for (std::size_t k = 0; k < all.size(); ++k) {
                all[k] = static_cast<unsigned int>(k);
                // Values rise with the id, so a voxel is higher than its neighbours at negative
                // offsets and lower than those at positive ones.
                g.values[k] = static_cast<float>(k);
            }
            const auto r = g.find(all);
            EXPECT_TRUE(r.created) << gx << " x " << gy;
            // No count is fixed here because repeated offsets can count one neighbour several
            // times; whatever is listed must still score above 1.
            for (float s : r.scores) EXPECT_GT(s, 1.0f);
        }
    }
}

}  // namespace
}  // namespace velidor
