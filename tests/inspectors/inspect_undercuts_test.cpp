#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/sample_part.h"
#include "fixtures/inspector_fixture.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

struct AxisResult {
    std::vector<unsigned int> ids;
    double percentage = 0;
};

// The undercut pass written out plainly: the rows in the table's loop order,
// the list appended in scan order and filtered in list order, a neighbour
// beyond the grid counted as empty. The library's scan works layer by layer.
AxisResult referencePass(const std::vector<unsigned char>& voxels, int gx, int gy, int gz, int axis) {
    const std::int64_t gxy = static_cast<std::int64_t>(gx) * gy;
    const std::int64_t count = gxy * gz;
    std::vector<unsigned char> mark(static_cast<std::size_t>(count), 0);
    std::vector<unsigned int> list;
    long anyExit = 0, multiExit = 0;
    auto material = [&](std::int64_t id) { return voxels[id] >= 240; };
    auto row = [&](std::int64_t first, std::int64_t step, std::int64_t n) {
        int exits = 0;
        bool in = false;
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t v = first + k * step;
            if (material(v)) {
                if (exits > 0) {
                    list.push_back(static_cast<unsigned int>(v));
                    mark[v] = 1;
                }
                in = true;
            } else {
                if (in) ++exits;
                in = false;
            }
        }
        anyExit += exits >= 1;
        multiExit += exits >= 2;
    };
    std::int64_t pred = 0, lat[4] = {};
    if (axis == 0) {
        for (int z = 1; z < gz; ++z)
            for (int y = 1; y < gy; ++y) row(z * gxy + y * gx, 1, gx);
        pred = -1;
        std::int64_t l[4] = {-gxy, -gx, gx, gxy};
        std::copy(l, l + 4, lat);
    } else if (axis == 1) {
        for (int z = 1; z < gz; ++z)
            for (int x = 1; x < gx; ++x) row(z * gxy + x + gx, gx, gy - 1);
        pred = -gx;
        std::int64_t l[4] = {-gxy, -1, 1, gxy};
        std::copy(l, l + 4, lat);
    } else {
        for (int y = 1; y < gy; ++y)
            for (int x = 1; x < gx; ++x) row(gxy + y * gx + x, gxy, gz - 1);
        pred = -gxy;
        std::int64_t l[4] = {-gx, -1, 1, gx};
        std::copy(l, l + 4, lat);
    }
    std::vector<unsigned int> kept;
    for (unsigned int v : list) {
        if (voxels[v] >= 248) {
            int e = 0, m = 0;
            for (std::int64_t o : lat) {
                const std::int64_t n = v + o;
                if (n < 0 || n >= count || !material(n)) {
                    ++e;
                } else if (mark[n] == 1) {
                    ++m;
                }
            }
            if (e > 0 && m == 0) {
                mark[v] = 0;
                continue;
            }
        }
        if (material(v + pred) && mark[v + pred] != 1) {
            mark[v] = 0;
            continue;
        }
        kept.push_back(v);
    }
    AxisResult r;
    r.ids = kept;
    r.percentage = anyExit != 0 ? static_cast<double>(multiExit) * 100 / static_cast<double>(anyExit) : 0.0;
    return r;
}

AxisResult resultOf(api::MouldingInspectors* m, int axis) {
    AxisResult r;
    r.ids = api::GetUndercutVoxelIDs(m, axis);
    double p[3] = {-1, -1, -1};
    api::GetUndercutPrecentage(m, p);
    r.percentage = p[axis];
    return r;
}

void expectSame(const AxisResult& got, const AxisResult& want, const std::string& what) {
    EXPECT_EQ(got.ids, want.ids) << what;
    EXPECT_EQ(got.percentage, want.percentage) << what;
}

// A grid of 3 x 3 cross sections with one row through the middle: pattern
// characters '.' empty, 'M' byte 255, 'L' byte 245 (skips the lateral test),
// laid along the axis from coordinate 0.
struct RowGrid {
    int size[3] = {3, 3, 3};
    std::vector<unsigned char> voxels;
    RowGrid(const std::string& pattern, int axis) {
        size[axis] = static_cast<int>(pattern.size());
        voxels.assign(static_cast<std::size_t>(size[0]) * size[1] * size[2], 0);
        for (int k = 0; k < size[axis]; ++k) voxels[id(axis, k)] = pattern[k] == 'M' ? 255 : pattern[k] == 'L' ? 245 : 0;
    }
    unsigned int id(int axis, int k) const {
        int c[3] = {1, 1, 1};
        c[axis] = k;
        return static_cast<unsigned int>(c[0] + size[0] * (c[1] + size[1] * c[2]));
    }
};

TEST(InspectUndercuts, RowCasesAlongEachAxis) {
    struct Case {
        const char* what;
        const char* pattern;
        std::vector<int> listed;  // positions along the axis
        double percentage;
    } cases[] = {
        {"material, empty, material, empty", ".L.L.", {3}, 100},
        {"second run reaching the last voxel has one exit", ".L.LL", {3, 4}, 0},
        {"three runs", ".L.L.L.", {3, 5}, 100},
        {"no exit", "..LL", {}, 0},
        {"one run, one exit", ".LL..", {}, 0},
        {"percentage from the scan: the 255 candidate is dropped", ".M.M.", {}, 100},
        {"a one-voxel column of 255 drops whole", ".M.MMM", {}, 0},
        {"240 to 247 keeps the run whose start is kept", ".M.LLL", {3, 4, 5}, 0},
        {"a dropped start drops the 245s after it", ".L.MLL", {}, 0},
    };
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            RowGrid g(c.pattern, axis);
            auto m = test::makeGridInspector(g.size[0], g.size[1], g.size[2], g.voxels);
            ASSERT_NE(m, nullptr);
            api::InspectUndercuts(m.get());
            std::vector<unsigned int> ids;
            for (int k : c.listed) ids.push_back(g.id(axis, k));
            const AxisResult got = resultOf(m.get(), axis);
            EXPECT_EQ(got.ids, ids) << c.what << ", axis " << axis;
            EXPECT_EQ(got.percentage, c.percentage) << c.what << ", axis " << axis;
        }
    }
}

TEST(InspectUndercuts, ExitOnTheFirstVoxelOfASecond64VoxelBlock) {
    // Rows of 66: material up to x = 63 and an empty voxel at 64, read as the
    // first of the second block of 64, is an exit; with a gap at 2 it is the second.
    struct Case {
        const char* what;
        bool gapAt2;
        double percentage;
    } cases[] = {{"the only exit", false, 0}, {"the second exit", true, 100}};
    for (const Case& c : cases) {
        std::string pattern = "." + std::string(63, 'L') + ".L";
        if (c.gapAt2) pattern[2] = '.';
        for (int axis = 0; axis < 3; ++axis) {
            RowGrid g(pattern, axis);
            auto m = test::makeGridInspector(g.size[0], g.size[1], g.size[2], g.voxels);
            ASSERT_NE(m, nullptr);
            api::InspectUndercuts(m.get());
            std::vector<unsigned int> ids;
            if (c.gapAt2)
                for (int k = 3; k < 64; ++k) ids.push_back(g.id(axis, k));
            ids.push_back(g.id(axis, 65));
            const AxisResult got = resultOf(m.get(), axis);
            EXPECT_EQ(got.ids, ids) << c.what << ", axis " << axis;
            EXPECT_EQ(got.percentage, c.percentage) << c.what << ", axis " << axis;
        }
    }
}

TEST(InspectUndercuts, LayerZeroOfThePullAxisIsScannedOnlyAlongX) {
    // Material at coordinate 0, a gap, material: an undercut only where 0 is scanned.
    for (int axis = 0; axis < 3; ++axis) {
        RowGrid g("L.L", axis);
        auto m = test::makeGridInspector(g.size[0], g.size[1], g.size[2], g.voxels);
        api::InspectUndercuts(m.get());
        const std::vector<unsigned int> expected =
            axis == 0 ? std::vector<unsigned int>{g.id(0, 2)} : std::vector<unsigned int>{};
        EXPECT_EQ(api::GetUndercutVoxelIDs(m.get(), axis), expected) << axis;
        EXPECT_EQ(api::GetUndercutsCount(m.get(), axis), static_cast<int>(expected.size()));
    }
}

TEST(InspectUndercuts, SolidBoxWithAnEmptyBorderHasNoUndercut) {
    const int n = 6;
    std::vector<unsigned char> voxels(n * n * n, 0);
    for (int z = 1; z < n - 1; ++z)
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x) voxels[x + n * (y + n * z)] = 255;
    auto m = test::makeGridInspector(n, n, n, voxels);
    api::InspectUndercuts(m.get());
    double p[3] = {-1, -1, -1};
    api::GetUndercutPrecentage(m.get(), p);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(api::GetUndercutsCount(m.get(), axis), 0);
        EXPECT_EQ(p[axis], 0.0);
    }
}

TEST(InspectUndercuts, CandidateWithoutEmptySideNeighbourPassesAlone) {
    // Row y = 2, z = 2 along x reads ".MMM" after a gap; the rows beside it are
    // full material without exits, so no side neighbour is empty or a candidate.
    const int gx = 6, gy = 5, gz = 5;
    std::vector<unsigned char> voxels(gx * gy * gz, 0);
    auto at = [&](int x, int y, int z) -> unsigned char& { return voxels[x + gx * (y + gy * z)]; };
    for (int x = 0; x < gx; ++x) {
        at(x, 1, 2) = at(x, 3, 2) = at(x, 2, 1) = at(x, 2, 3) = 255;
        at(x, 2, 2) = x == 1 ? 0 : 255;
    }
    auto m = test::makeGridInspector(gx, gy, gz, voxels);
    api::InspectUndercuts(m.get());
    std::vector<unsigned int> expected;
    for (int x = 2; x < gx; ++x) expected.push_back(static_cast<unsigned int>(x + gx * (2 + gy * 2)));
    EXPECT_EQ(api::GetUndercutVoxelIDs(m.get(), 0), expected);
}

// A part that fills the grid to its high faces: the side neighbour beyond the
// last layer counts as empty, so a lone 255 candidate there is dropped.
TEST(InspectUndercuts, SideNeighbourBeyondTheGridCountsAsEmpty) {
    const int gx = 5, gy = 2, gz = 2;
    std::vector<unsigned char> voxels(gx * gy * gz, 255);
    for (int y = 0; y < gy; ++y) voxels[1 + gx * (y + gy * 1)] = 0;  // gap at x = 1 of the top layer
    auto m = test::makeGridInspector(gx, gy, gz, voxels);
    api::InspectUndercuts(m.get());
    // The one row scanned, y = 1 of the top layer, reads "M.MMM": its candidates'
    // side neighbours below and at y = 0 are material, the two others (z + 1,
    // and y + 1 wrapping into the missing layer) lie beyond the grid.
    EXPECT_EQ(api::GetUndercutsCount(m.get(), 0), 0);
    expectSame(resultOf(m.get(), 0), referencePass(voxels, gx, gy, gz, 0), "reference");
}

TEST(InspectUndercuts, GridsWithoutRowsListNothing) {
    const int sizes[][3] = {{0, 3, 3}, {3, 0, 3}, {3, 3, 0}, {0, 0, 0}, {4, 1, 4}, {4, 4, 1}, {1, 4, 4}};
    for (const auto& s : sizes) {
        auto m = test::makeGridInspector(s[0], s[1], s[2],
                                         std::vector<unsigned char>(static_cast<std::size_t>(s[0]) * s[1] * s[2], 255));
        ASSERT_NE(m, nullptr);
        api::InspectUndercuts(m.get());
        double p[3] = {-1, -1, -1};
        api::GetUndercutPrecentage(m.get(), p);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(api::GetUndercutsCount(m.get(), axis), 0) << s[0] << "x" << s[1] << "x" << s[2];
            EXPECT_EQ(p[axis], 0.0);
        }
    }
}

TEST(InspectUndercuts, MatchesThePlainPassOnRandomGrids) {
    std::mt19937 rng(12345);
    const unsigned char bytes[] = {0, 1, 239, 240, 244, 247, 248, 251, 255};
    for (int trial = 0; trial < 400; ++trial) {
        // Every tenth grid is 60 to 70 wide: rows longer than one 64-voxel block.
        const int gx = trial % 10 == 9 ? 60 + static_cast<int>(rng() % 11) : 1 + static_cast<int>(rng() % 9);
        const int gy = 1 + static_cast<int>(rng() % 9), gz = 1 + static_cast<int>(rng() % 9);
        const unsigned density = 30 + rng() % 50;  // percent material
        std::vector<unsigned char> voxels(static_cast<std::size_t>(gx) * gy * gz);
        for (auto& b : voxels) b = (rng() % 100 < density) ? bytes[3 + rng() % 6] : bytes[rng() % 3];
        auto m = test::makeGridInspector(gx, gy, gz, voxels);
        ASSERT_NE(m, nullptr);
        api::InspectUndercuts(m.get());
        for (int axis = 0; axis < 3; ++axis) {
            expectSame(resultOf(m.get(), axis), referencePass(voxels, gx, gy, gz, axis),
                       "trial " + std::to_string(trial) + " grid " + std::to_string(gx) + "x" + std::to_string(gy) +
                           "x" + std::to_string(gz) + " axis " + std::to_string(axis));
        }
        if (HasFailure()) break;
    }
}

TEST(InspectUndercuts, MatchesThePlainPassOnTheSampleHousingAndRepeats) {
    const sample::SamplePart part = sample::makeHousing(48, 40, 32, 0.5, false);
    const std::vector<unsigned char>& voxels = part.voxels;
    auto m = test::makeGridInspector(part.gridX, part.gridY, part.gridZ, voxels);
    ASSERT_NE(m, nullptr);
    api::InspectUndercuts(m.get());
    AxisResult first[3];
    for (int axis = 0; axis < 3; ++axis) {
        first[axis] = resultOf(m.get(), axis);
        expectSame(first[axis], referencePass(voxels, part.gridX, part.gridY, part.gridZ, axis),
                   "axis " + std::to_string(axis));
    }
    // The open box, its boss and its hole give undercuts along every axis.
    for (int axis = 0; axis < 3; ++axis) EXPECT_FALSE(first[axis].ids.empty()) << axis;
    api::InspectUndercuts(m.get());
    for (int axis = 0; axis < 3; ++axis) expectSame(resultOf(m.get(), axis), first[axis], "second run");

    // Triplets decode the listed ids.
    const int n = api::GetUndercutsCount(m.get(), 2);
    std::vector<unsigned int> xyz(3 * static_cast<std::size_t>(n));
    api::GetUndercuts(m.get(), 2, xyz.data());
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(xyz[3 * k] + part.gridX * (xyz[3 * k + 1] + part.gridY * xyz[3 * k + 2]), first[2].ids[k]);
    }
}

TEST(InspectUndercuts, AxesOutsideTheRangeReadAsEmpty) {
    RowGrid g(".L.L.", 0);
    auto m = test::makeGridInspector(g.size[0], g.size[1], g.size[2], g.voxels);
    api::InspectUndercuts(m.get());
    unsigned int xyz[3] = {7, 7, 7};
    for (int axis : {-1, 3}) {
        EXPECT_EQ(api::GetUndercutsCount(m.get(), axis), 0);
        EXPECT_TRUE(api::GetUndercutVoxelIDs(m.get(), axis).empty());
        api::GetUndercuts(m.get(), axis, xyz);
    }
    EXPECT_EQ(xyz[0], 7u);
}

}  // namespace
}  // namespace velidor
