/*
 * Checks the knife-edge inspection from step sizes through probing to the exported getters.
 * KnifeFixture gathers grid bytes and triangles, build() turns them into a MouldingInspectors
 * handle, inspectKnifeEdges fills that handle's parallel voxel and value lists, and expectFound
 * compares them in order. A probe starts at a triangle sample and marches along the normal through
 * the bytes, so a test steers the result by choosing the bytes along that path. Grid size, bytes,
 * origin and faces have to be in place before build(), and the inspection has to run before the
 * lists are read.
 */
#include "inspectors/inspect_knife_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "inspectors/create_moulding_inspectors.h"
#include "inspectors/sample_triangle.h"

namespace velidor {
namespace {

using VelidorInteractiveSolver::MouldingInspectors;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A byte that the march neither counts as a gap nor takes as a hit. Using it as the background
// means that a probe finds something only through bytes a test has set on purpose.
constexpr std::uint8_t kPassedOver = 7;

// A small grid (bytes kPassedOver unless set) and a mesh of small triangles,
// each lying in a plane x = const so that its only sample is its centroid.
struct KnifeFixture {
    int gx = 12, gy = 3, gz = 3;
    double voxelSize = 1.0;
    double origin[3] = {0.0, 0.0, 0.0};
    std::vector<unsigned char> bytes;
    std::vector<int> ids;
    std::vector<double> coords;

    KnifeFixture() { resize(gx, gy, gz); }
    // Refills the whole grid with kPassedOver and changes the strides id() uses, so call it before
    // set() or row(); bytes set earlier are lost.
    void resize(int x, int y, int z) {
        gx = x;
        gy = y;
        gz = z;
        bytes.assign(static_cast<std::size_t>(x) * y * z, kPassedOver);
    }
    // x runs fastest, then y, then z. In the default 12 x 3 x 3 grid, voxel (2, 1, 1) is 2 + 12 +
    // 36 = 50.
    std::uint32_t id(int x, int y, int z) const { return static_cast<std::uint32_t>(x + gx * y + gx * gy * z); }
    void set(int x, int y, int z, unsigned char b) { bytes[id(x, y, z)] = b; }
    // Bytes along the row y = z = 1, from x = 0 on.
    void row(const std::vector<int>& values) {
        // A list shorter than gx leaves the rest of the row at its old bytes. One longer than gx
        // would run on into the row y = 2, because set() does not check its range.
        for (std::size_t x = 0; x < values.size(); ++x) set(static_cast<int>(x), 1, 1, static_cast<unsigned char>(values[x]));
    }
    void triangle(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz) {
        const double p[9] = {ax, ay, az, bx, by, bz, cx, cy, cz};
        // The new vertex numbers come from the coordinates stored so far, so this has to run
        // before the insert below. With one triangle present, coords holds 9 numbers and the next
        // triangle gets vertices 3, 4 and 5; triangles share no vertices.
        for (int k = 0; k < 3; ++k) ids.push_back(static_cast<int>(coords.size() / 3) + k);
        coords.insert(coords.end(), p, p + 9);
    }
    // Face in the plane x = px around (y0, z0) whose normal is +x (or -x).
    void face(double px, double y0, double z0, bool towardPlusX = true) {
        // The two branches swap the last two vertices, which reverses the winding and with it the
        // normal. In both, the centroid is exactly (px, y0, z0), since the z offsets -0.25, -0.25
        // and +0.5 cancel, so the sample lands where the test asks.
        if (towardPlusX) {
            triangle(px, y0 - 0.25, z0 - 0.25, px, y0 + 0.25, z0 - 0.25, px, y0, z0 + 0.5);
        } else {
            triangle(px, y0 - 0.25, z0 - 0.25, px, y0, z0 + 0.5, px, y0 + 0.25, z0 - 0.25);
        }
    }
    // Reads the fixture as it stands at the call, and hands ownership of the new handle to the
    // caller. An empty mesh or a grid of size zero is still expected to give a handle.
    std::unique_ptr<MouldingInspectors> build() const {
        const int size[3] = {gx, gy, gz};
        auto m = createMouldingInspectors(size, bytes, origin, voxelSize, static_cast<int>(ids.size() / 3),
                                          static_cast<int>(coords.size() / 3), ids.data(), coords.data());
        EXPECT_NE(m, nullptr);
        return m;
    }
};

struct Found {
    std::uint32_t id;
    double width;
};

// Order matters as well as content. The sizes are asserted first so that the loop cannot index
// past either list; a failed ASSERT leaves this helper only, and the calling test carries on.
void expectFound(const MouldingInspectors& m, const std::vector<Found>& want) {
    ASSERT_EQ(m.knifeEdgeVoxels.size(), m.knifeEdgeValues.size());
    ASSERT_EQ(m.knifeEdgeVoxels.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(m.knifeEdgeVoxels[k], want[k].id) << "entry " << k;
        // Widths are found in double and kept in single precision.
        EXPECT_EQ(m.knifeEdgeValues[k], static_cast<double>(static_cast<float>(want[k].width))) << "entry " << k;
    }
}

// The step count is the threshold in voxel edges, truncated, plus one, which keeps a step shorter
// than one voxel edge for thresholds from zero up. At ratio 2.5 that is 2 + 1 = 3 steps of 2.5 / 3
// edges. The march limit equals the step count but is at least 2, so ratios 0 and 0.5 still get
// two positions.
TEST(KnifeEdgeSteps, FollowTheThresholdInVoxelEdges) {
    struct Row {
        double ratio;
        std::int32_t stepCount;
        double stepLength;
        std::int32_t maxSteps;
    };
    const double vs = 0.25;
    const Row rows[] = {
        {0, 1, 0, 2}, {0.5, 1, 0.5, 2}, {1, 2, 0.5, 2}, {2.5, 3, 2.5 / 3, 3}, {3, 4, 0.75, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ratio);
        KnifeEdgeSteps s{};
        ASSERT_TRUE(knifeEdgeSteps(vs, r.ratio * vs, s));
        EXPECT_EQ(s.stepCount, r.stepCount);
        EXPECT_EQ(s.stepLength, r.ratio * vs / r.stepCount);
        EXPECT_DOUBLE_EQ(s.stepLength / vs, r.stepLength);
        EXPECT_EQ(s.maxSteps, r.maxSteps);
        // Given in length units, not voxel edges: 1.0 here is four edges of 0.25.
        EXPECT_EQ(s.splitLength, 1.0);
    }
}

TEST(KnifeEdgeSteps, RefuseVoxelSizesAndThresholdsWithoutAStepCount) {
    struct Row {
        const char* name;
        double voxelSize, threshold;
        bool accepted;
    };
    // The bounds come from fitting truncation plus one into 32 signed bits. 2147483646.5 truncates
    // to 2147483646 and still has room for the one, while 2147483647 has not. An infinite voxel
    // size is accepted because the ratio becomes 0, giving one step.
    const Row rows[] = {
        {"zero voxel size", 0.0, 1.0, false},
        {"negative voxel size", -1.0, 1.0, false},
        {"NaN voxel size", kNaN, 1.0, false},
        {"NaN threshold", 1.0, kNaN, false},
        {"infinite threshold", 1.0, kInf, false},
        {"truncation + 1 overflows", 1.0, 2147483647.0, false},
        {"largest step count", 1.0, 2147483646.5, true},
        {"most negative truncation", 1.0, -2147483648.5, true},
        {"below the most negative truncation", 1.0, -2147483649.0, false},
        {"infinite voxel size", kInf, 1.0, true},
        {"step count 0", 1.0, -1.5, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeEdgeSteps s{};
        EXPECT_EQ(knifeEdgeSteps(r.voxelSize, r.threshold, s), r.accepted);
    }
    KnifeEdgeSteps s{};
    ASSERT_TRUE(knifeEdgeSteps(1.0, -1.5, s));
    // -1.5 truncates to -1, and adding one gives 0 steps. Dividing the threshold by that gives
    // minus infinity, which is accepted here; the march then leaves the grid on its first step.
    EXPECT_EQ(s.stepCount, 0);
    EXPECT_EQ(s.stepLength, -kInf);
    EXPECT_EQ(s.maxSteps, 2);
}

// A listed width is (gaps before the hit + 1) times the step length, not the distance marched. At
// threshold 3 the step is 0.75 and the limit four positions: from x = 2 the march reads 2.75, 3.5,
// 4.25 and 5.0, so three gaps and a 240 at 5.0 give 4 * 0.75 = 3.0. With a start byte of 240 the
// position 2.75 is not counted, leaving two gaps and 2.25.
TEST(InspectKnifeEdges, WidthCountsOnlyGapPositions) {
    // One face at x = sampleX on row y = z = 1, marching along +x; bytes of the
    // row from x = 0. Voxel edges are 1.
    struct Row {
        const char* name;
        double threshold;
        double sampleX;
        std::vector<int> row;
        double width;  // NaN: nothing listed
    };
    // For the negative threshold -0.5 the step is -0.5: from 2.5 the march reads a gap at 2.0 and
    // 240 at 1.5, which makes 2 * -0.5 = -1.0. At -3 the step count is -2, so the step becomes
    // +1.5 and the march goes forward.
    const std::vector<Row> rows = {
        {"T 0: start byte 240 lists width 0", 0, 2.0, {0, 0, 240}, 0.0},
        {"T 0: other start bytes find nothing", 0, 2.0, {0, 0, 0, 240}, kNaN},
        {"T 0.5: 240 at the first examined position", 0.5, 2.0, {0, 0, 240, 240}, 0.5},
        {"T 0.5: gap then 240 is too wide", 0.5, 2.0, {0, 0, 0, 240}, kNaN},
        {"T 1: gap then 240", 1, 2.0, {0, 0, 0, 240}, 1.0},
        {"T 1: bytes passed over add nothing", 1, 2.0, {0, 0, kPassedOver, 240}, 0.5},
        {"T 1: byte 1 is a gap", 1, 2.0, {0, 0, 1, 240}, 1.0},
        {"T 1: byte 2 is passed over", 1, 2.0, {0, 0, 2, 240}, 0.5},
        // Positions 3, 3.5, then the limit of two: the 240 at 4 is never examined.
        {"T 1: two positions at most", 1, 2.5, {0, 0, 0, kPassedOver, 240}, kNaN},
        {"T 2.5: one gap", 2.5, 2.0, {0, 0, 0, 240}, 2 * (2.5 / 3)},
        {"T 2.5: two gaps", 2.5, 2.0, {0, 0, 0, 0, 240}, 3 * (2.5 / 3)},
        {"T 3: three gaps", 3, 2.0, {0, 0, 0, 0, 0, 240}, 3.0},
        {"T 3: start byte 240 skips the first position", 3, 2.0, {0, 0, 240, 0, 0, 240}, 2.25},
        {"T 3: four gaps use up the march", 3, 2.0, {0, 0, 0, 0, 0, 0, 240}, kNaN},
        {"T 3: 245 before 240, no gap", 3, 2.0, {0, 0, 245, 245, 240}, 0.75},
        {"T 3: 251 before any gap is passed over", 3, 2.0, {0, 0, kPassedOver, 251, 0, 240}, 1.5},
        {"T 3: 251 after gaps is a hit", 3, 2.0, {0, 0, 0, 0, 251}, 2.25},
        {"T 3: 251 alone never hits", 3, 2.0, {0, 0, 251, 251, 251, 251}, kNaN},
        {"T -0.5 marches against the normal", -0.5, 2.5, {0, 240, 0}, -1.0},
        {"T -0.5: one step is not wide enough", -0.5, 2.0, {0, 240, kPassedOver}, kNaN},
        {"T -3 steps forward but never lists", -3, 2.0, {0, 0, 240, 240, 240}, kNaN},
        {"T -1.5: no step count, infinite steps leave the grid", -1.5, 2.0, {240, 240, 240, 240, 240}, kNaN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        f.row(r.row);
        f.face(r.sampleX, 1.5, 1.5);
        auto m = f.build();
        inspectKnifeEdges(*m, r.threshold);
        // NaN compares unequal even to itself, so the marker for an empty result has to be tested
        // with isnan.
        if (std::isnan(r.width)) {
            expectFound(*m, {});
        } else {
            expectFound(*m, {{f.id(static_cast<int>(r.sampleX), 1, 1), r.width}});
        }
    }
}

TEST(InspectKnifeEdges, FindsTheSameEdgeWhereverTheGridLies) {
    // The row of "gap then 240" from above, grid and face moved together; each
    // axis of the origin differs from the others, so an axis mixed up moves
    // the sample off the grid or out of the sample region.
    const double origins[][3] = {{0, 0, 0}, {0, 5, 0}, {0, 0, -7}, {2, -5, 9.5}, {-3.25, 40, -0.5}};
    for (const auto& o : origins) {
        SCOPED_TRACE(::testing::Message() << o[0] << ", " << o[1] << ", " << o[2]);
        KnifeFixture f;
        for (int k = 0; k < 3; ++k) f.origin[k] = o[k];
        f.row({0, 0, 0, 240});
        f.face(o[0] + 2.0, o[1] + 1.5, o[2] + 1.5);
        auto m = f.build();
        inspectKnifeEdges(*m, 1);
        expectFound(*m, {{f.id(2, 1, 1), 1.0}});
    }
}

// Any hit closes the voxel to later samples, even one too wide to be listed. In the first row the
// +x march meets a gap at 2.5 and 240 at 3.0, so its width 1.0 exceeds 0.5; the -x march would
// have found 0.5 at x = 1.5 but no longer gets a try. A march that leaves the grid or runs out of
// steps closes nothing.
TEST(InspectKnifeEdges, AHitSettlesItsVoxelAndAMissLeavesItOpen) {
    // Two faces whose samples share voxel (2, 1, 1), one marching along -x and
    // one along +x; the first in the mesh probes first.
    struct Row {
        const char* name;
        double threshold;
        bool plusXFirst;
        std::vector<int> row;
        double width;  // NaN: nothing listed
    };
    const std::vector<Row> rows = {
        {"first hits too wide: settled, second not listed", 0.5, true, {kPassedOver, 240, 0, 240}, kNaN},
        {"first hits and is listed: its width wins", 3, false, {240, 0, kPassedOver, 240}, 1.5},
        {"same faces the other way round", 3, true, {240, 0, kPassedOver, 240}, 0.75},
        {"first leaves the grid: second lists", 3, false, {0, 0, kPassedOver, 240}, 0.75},
        {"first uses up its steps: second lists", 1, false, {0, 0, kPassedOver, 240}, 0.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        f.row(r.row);
        f.face(2.0, 1.5, 1.5, r.plusXFirst);
        f.face(2.0, 1.5, 1.5, !r.plusXFirst);
        auto m = f.build();
        inspectKnifeEdges(*m, r.threshold);
        if (std::isnan(r.width)) {
            expectFound(*m, {});
        } else {
            expectFound(*m, {{f.id(2, 1, 1), r.width}});
        }
    }
}

TEST(InspectKnifeEdges, ListsVoxelsInTriangleOrderAcrossBlocks) {
    // Nine faces, each over its own voxel of the row y = z = 1 ... and one more
    // in another row, so the four blocks split them 2, 2, 2, 3.
    KnifeFixture f;
    f.resize(12, 3, 3);
    for (int x = 0; x < 12; ++x) {
        f.set(x, 1, 1, 240);
        f.set(x, 2, 1, 240);
    }
    // Shuffled so that a list sorted by voxel id, or joined in the order blocks happen to finish,
    // would not match.
    const int order[] = {9, 3, 7, 1, 5, 2, 8, 4, 6};
    for (int x : order) f.face(x + 0.5, 1.5, 1.5);
    f.face(6.5, 2.5, 1.5);
    auto m = f.build();
    // At threshold 0 a start byte of 240 is enough for a listing of width 0, so each face yields
    // its own voxel whatever its neighbours hold.
    inspectKnifeEdges(*m, 0.0);
    std::vector<Found> want;
    for (int x : order) want.push_back({f.id(x, 1, 1), 0.0});
    want.push_back({f.id(6, 2, 1), 0.0});
    expectFound(*m, want);
}

TEST(InspectKnifeEdges, SamplesOffTheGridOrInVoxelZeroStartNoProbe) {
    struct Row {
        const char* name;
        double x, y, z;
        bool listed;
    };
    const Row rows[] = {
        {"inside, voxel 1", 1.5, 0.5, 0.5, true},
        {"voxel 0", 0.5, 0.5, 0.5, false},
        {"on the origin's plane", 0.0, 1.5, 1.5, true},
        {"below the origin", -0.5, 1.5, 1.5, false},
        {"on the far side", 12.0, 1.5, 1.5, false},
        {"beyond the far side in z", 1.5, 1.5, 3.5, false},
        {"index beyond 32 bits", 1e12, 1.5, 1.5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        // With 240 everywhere and threshold 0, any sample that starts a probe is listed, so an
        // empty list means that no probe began.
        std::fill(f.bytes.begin(), f.bytes.end(), 240);
        f.face(r.x, r.y, r.z);
        auto m = f.build();
        inspectKnifeEdges(*m, 0.0);
        EXPECT_EQ(m->knifeEdgeVoxels.size(), r.listed ? 1u : 0u);
    }
}

TEST(InspectKnifeEdges, MarchesThatCannotMoveEndAtOnce) {
    // A degenerate triangle has the zero normal; at 2^55 a step below one
    // voxel edge is lost in rounding. Either way the march stays on its start
    // byte, and a huge threshold (about 2e9 steps) must not make it loop.
    struct Row {
        const char* name;
        double originX;
        bool degenerate;
        int startByte;
        double threshold;
        double width;  // NaN: nothing listed
    };
    // Doubles near 2^55 are 8 apart, so originX + 8 is the very next value and adding a step of
    // 0.75 gives back the same position.
    const double far = std::ldexp(1.0, 55);
    const Row rows[] = {
        {"zero normal, start 240", 0, true, 240, 3, 0.75},
        {"zero normal, start 0, huge threshold", 0, true, 0, 2.0e9, kNaN},
        {"zero normal, start 251, huge threshold", 0, true, 251, 2.0e9, kNaN},
        {"zero normal, start 240, huge threshold", 0, true, 240, 2.0e9, 2.0e9 / 2000000001.0},
        {"lost step, start 0, huge threshold", far, false, 0, 2.0e9, kNaN},
        {"lost step, start 240", far, false, 240, 3, 0.75},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        f.resize(16, 3, 3);
        f.origin[0] = r.originX;
        f.set(8, 1, 1, static_cast<unsigned char>(r.startByte));
        const double px = r.originX + 8;
        if (r.degenerate) {
            // Three vertices on one line: the cross product is zero, while the centroid still
            // falls in voxel (8, 1, 1).
            f.triangle(px, 1.25, 1.5, px, 1.5, 1.5, px, 1.75, 1.5);
        } else {
            f.face(px, 1.5, 1.5);
        }
        auto m = f.build();
        inspectKnifeEdges(*m, r.threshold);
        if (std::isnan(r.width)) {
            expectFound(*m, {});
        } else {
            expectFound(*m, {{f.id(8, 1, 1), r.width}});
        }
    }
}

TEST(InspectKnifeEdges, MeshFarLargerThanTheGridKeepsTheInGridSamples) {
    // One triangle crossing an 8^3 grid in the plane x = 2, every in-grid
    // sample over a gap followed by 240. The listed voxels are those of the
    // in-grid samples of the uncut-away triangle, first come first listed.
    KnifeFixture f;
    f.resize(8, 8, 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y) {
            f.set(2, y, z, 0);
            f.set(3, y, z, 240);
        }
    const double a[3] = {2, -200, -150}, b[3] = {2, 230, -170}, c[3] = {2, 10, 240};
    f.triangle(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
    auto m = f.build();
    // Samples lie at x = 2 and the step is 0.5, so the march reads a gap at 2.5 and 240 at 3.0:
    // width 1.0 for each voxel.
    inspectKnifeEdges(*m, 1.0);

    std::vector<MPoint> all;
    // The reference samples the whole triangle without a region, at the same split length of four
    // voxel edges. Cutting to the grid must therefore change neither which in-grid samples exist
    // nor their order.
    sampleTriangle(MPoint(a), MPoint(b), MPoint(c), 4.0, all);
    std::vector<Found> want;
    std::vector<bool> seen(f.bytes.size(), false);
    for (const MPoint& p : all) {
        // Has to come before the casts below, which truncate toward zero and would move a sample
        // at -0.5 into voxel 0 of that axis.
        if (p.y < 0 || p.z < 0 || p.y >= 8 || p.z >= 8) continue;
        const std::uint32_t id = f.id(2, static_cast<int>(p.y), static_cast<int>(p.z));
        if (id == 0 || seen[id]) continue;
        seen[id] = true;
        want.push_back({id, 1.0});
    }
    ASSERT_GT(want.size(), 3u);
    expectFound(*m, want);
}

TEST(InspectKnifeEdges, HugeTrianglesAndTinyVoxelsStayBoundedByTheGrid) {
    // Cut everywhere, these triangles would give about 1e12 samples.
    struct Row {
        const char* name;
        double voxelSize;
        double extent;
    };
    const Row rows[] = {{"triangle of 1e7 voxel edges", 1.0, 1e7}, {"voxels of 1e-6", 1e-6, 4.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        f.resize(8, 8, 8);
        f.voxelSize = r.voxelSize;
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y) f.set(3, y, z, 240);
        const double px = 2.5 * r.voxelSize, e = r.extent;
        f.triangle(px, -e, -e, px, e, -0.8 * e, px, 0.1 * e, e);
        auto m = f.build();
        inspectKnifeEdges(*m, r.voxelSize);
        ASSERT_FALSE(m->knifeEdgeVoxels.empty());
        // gx is 8, so the remainder is the voxel's x. Samples lie at 2.5 edges, and one step of
        // half an edge reaches the 240 layer at x = 3.
        for (std::uint32_t id : m->knifeEdgeVoxels) EXPECT_EQ(id % 8, 2u);
        for (double w : m->knifeEdgeValues) EXPECT_EQ(w, static_cast<double>(static_cast<float>(0.5 * r.voxelSize)));
    }
}

// Far from the origin the rounding allowance of the sample region once grew to
// a million voxels, so a large triangle there gave a hundred million samples.
TEST(InspectKnifeEdges, SampleRegionOfAGridFarFromTheOriginStaysNarrow) {
    KnifeFixture f;
    f.resize(8, 8, 8);
    const double far = 0x1p60;  // one unit in the last place is 256 voxel edges here
    for (double& o : f.origin) o = far;
    const double z = far + 4.0, e = 0x1p30;
    f.triangle(far - e, far - e, z, far + e, far - e, z, far, far + e, z);
    auto m = f.build();

    const SampleRegion r = knifeEdgeSampleRegion(*m);
    for (int k = 0; k < 3; ++k) {
        // At this magnitude far - 1.0 and far + 9.0 both round back to far, so these two checks
        // ask that the region still contains the grid's representable points. The next one caps
        // its width at 32 spacings of 256.
        EXPECT_LE(r.lo[k], far - 1.0);
        EXPECT_GE(r.hi[k], far + 9.0);
        EXPECT_LT(r.hi[k] - r.lo[k], 8192.0);
    }
    std::vector<MPoint> samples;
    TriangleSampler sampler;
    sampler.sample(MPoint(far - e, far - e, z), MPoint(far + e, far - e, z), MPoint(far, far + e, z), 4.0, &r,
                   samples);
    EXPECT_LT(samples.size(), 5000u);

    // Every representable point in the grid lies in voxel 0, which starts no probe.
    inspectKnifeEdges(*m, 1.0);
    expectFound(*m, {});
}

TEST(InspectKnifeEdges, EmptyMeshOrGridListsNothing) {
    KnifeFixture noMesh;
    std::fill(noMesh.bytes.begin(), noMesh.bytes.end(), 240);
    auto m = noMesh.build();
    inspectKnifeEdges(*m, 0.0);
    expectFound(*m, {});

    KnifeFixture noGrid;
    noGrid.resize(0, 0, 0);
    noGrid.face(1.5, 1.5, 1.5);
    auto g = noGrid.build();
    inspectKnifeEdges(*g, 1.0);
    expectFound(*g, {});
}

TEST(InspectKnifeEdges, EachRunReplacesTheResults) {
    KnifeFixture f;
    f.row({0, 0, 0, 0, 240});
    f.face(2.0, 1.5, 1.5);
    f.face(2.0, 1.5, 1.5, false);
    auto m = f.build();
    inspectKnifeEdges(*m, 3.0);
    // Both faces sample the same voxel, and the +x march closes it: gaps at 2.75 and 3.5, then 240
    // at 4.25, so 3 * 0.75. Repeating the run must give the same single entry, which fails if
    // closed voxels or old results carry over.
    expectFound(*m, {{f.id(2, 1, 1), 2.25}});
    inspectKnifeEdges(*m, 3.0);
    expectFound(*m, {{f.id(2, 1, 1), 2.25}});
    inspectKnifeEdges(*m, 0.5);  // two positions: neither march closes
    expectFound(*m, {});
    inspectKnifeEdges(*m, 2.5);
    expectFound(*m, {{f.id(2, 1, 1), 3 * (2.5 / 3)}});
}

TEST(InspectKnifeEdges, UnusableVoxelSizeOrThresholdEmptiesEarlierResults) {
    struct Row {
        const char* name;
        double voxelSize, threshold;
    };
    const Row rows[] = {
        {"zero voxel size", 0.0, 3.0},           {"negative voxel size", -1.0, 3.0},
        {"NaN voxel size", kNaN, 3.0},            {"NaN threshold", 1.0, kNaN},
        {"infinite threshold", 1.0, kInf},        {"step count beyond 32 bits", 1.0, 4.0e9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KnifeFixture f;
        f.row({0, 0, 240});
        f.face(2.0, 1.5, 1.5);
        auto m = f.build();
        inspectKnifeEdges(*m, 0.0);
        ASSERT_EQ(m->knifeEdgeVoxels.size(), 1u);
        // Changed only after a good run, so that the handle is built with a valid size and there
        // is an earlier result to be cleared.
        m->voxelSize = r.voxelSize;
        inspectKnifeEdges(*m, r.threshold);
        expectFound(*m, {});
    }
}

// The same two entries are read as x, y, z triples, as flat voxel ids and as float widths, in the
// same order. The three grid sizes differ, so a swapped stride shows up in the triples.
TEST(KnifeEdgeGetters, HandBackTheListInItsThreeShapes) {
    namespace api = VelidorInteractiveSolver;
    KnifeFixture f;
    f.resize(12, 4, 5);
    f.set(4, 2, 3, 0);
    f.set(5, 2, 3, 0);
    f.set(6, 2, 3, 240);
    f.face(4.0, 2.5, 3.5);
    f.set(9, 3, 4, 240);  // skips its first position, in x = 10
    f.set(11, 3, 4, 240);
    f.face(9.5, 3.5, 4.5);
    auto m = f.build();
    EXPECT_EQ(api::GetKnifeEdgesCount(m.get()), 0);
    api::InspectKnifeEdges(m.get(), 2.5);
    ASSERT_EQ(api::GetKnifeEdgesCount(m.get()), 2);
    unsigned int xyz[6] = {};
    api::GetKnifeEdges(m.get(), xyz);
    const unsigned int wantXyz[6] = {4, 2, 3, 9, 3, 4};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(xyz[k], wantXyz[k]);
    EXPECT_EQ(api::GetKnifeEdgeIDs(m.get()), (std::vector<unsigned int>{f.id(4, 2, 3), f.id(9, 3, 4)}));
    float values[2] = {};
    api::GetKnifeEdgeValues(m.get(), values);
    // From x = 4.0 with steps of 2.5 / 3 the march meets gaps at about 4.83 and 5.67, then 240 at
    // 6.5. The second face starts on 240, skips about 10.33 and hits at about 11.17, so one step
    // is its whole width.
    EXPECT_EQ(values[0], static_cast<float>(3 * (2.5 / 3)));
    EXPECT_EQ(values[1], static_cast<float>(2.5 / 3));  // 5/6 of a voxel edge, nearest float
}

TEST(KnifeEdgeGetters, NullHandleDoesNothing) {
    namespace api = VelidorInteractiveSolver;
    api::InspectKnifeEdges(nullptr, 1.0);
    EXPECT_EQ(api::GetKnifeEdgesCount(nullptr), 0);
    EXPECT_TRUE(api::GetKnifeEdgeIDs(nullptr).empty());
    // Filled with 7 so that any write through a null handle's getters would be noticed.
    unsigned int xyz[3] = {7, 7, 7};
    float values[1] = {7.0f};
    api::GetKnifeEdges(nullptr, xyz);
    api::GetKnifeEdgeValues(nullptr, values);
    EXPECT_EQ(xyz[0], 7u);
    EXPECT_EQ(values[0], 7.0f);
}

}  // namespace
}  // namespace velidor
