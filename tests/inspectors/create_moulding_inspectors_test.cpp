/*
 * Checks what creating an inspector does with its inputs: it copies them, derives a normal and an
 * area value per triangle, starts with empty results and answers unsound input with null. Most
 * tests build through makeInspector. Those that must change the arrays afterwards or pass null
 * pointers call InitMouldingInspectors themselves and hand the result to an InspectorPtr.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "inspectors/moulding_inspectors.h"
#include "fixtures/inspector_fixture.h"
#include "fixtures/voxel_list_getters.h"

namespace velidor {
namespace {

using test::makeInspector;

TEST(CreateMouldingInspectors, NormalsAndAreaValuesFollowTheWinding) {
    const std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 1, 1, 1, 2, 2, 2};
    const std::vector<int> tris = {
        0, 1, 2,  // counter-clockwise seen from +z
        0, 2, 1,  // the same corners reversed
        0, 3, 4,  // cross product (0, 0, 6)
        0, 5, 6,  // three corners on a line
    };
    struct Expected {
        // The area value is the full length of the cross product, twice the true area: legs of 1
        // and 1 give 1, legs of 2 and 3 give 6. Three corners on a line give a zero normal, not
        // the NaN that dividing by a zero length would produce.
        double nx, ny, nz, area;
    } expected[] = {{0, 0, 1, 1}, {0, 0, -1, 1}, {0, 0, 1, 6}, {0, 0, 0, 0}};
    auto m = makeInspector(2, 2, 2, std::vector<unsigned char>(8, 0), tris, coords);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->triangleNormals.size(), 4u);
    ASSERT_EQ(m->triangleAreas.size(), 4u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(m->triangleNormals[t].x, expected[t].nx) << t;
        EXPECT_EQ(m->triangleNormals[t].y, expected[t].ny) << t;
        EXPECT_EQ(m->triangleNormals[t].z, expected[t].nz) << t;
        EXPECT_EQ(m->triangleAreas[t], expected[t].area) << t;
    }
    // 1 + 1 + 6 + 0: the reversed triangle adds to the total and does not cancel its twin.
    EXPECT_EQ(m->totalArea, 8.0);
}

TEST(CreateMouldingInspectors, StoresGridSizesAndAnEmptyMesh) {
    auto m = makeInspector(10, 20, 30, std::vector<unsigned char>(6000, 0), {}, {});
    ASSERT_NE(m, nullptr);
    // gridXY is the number of voxels in one z layer, 10 * 20.
    EXPECT_EQ(m->gridXY, 200);
    EXPECT_EQ(m->voxelCount, 6000);
    EXPECT_EQ(m->triangleCount, 0);
    EXPECT_TRUE(m->triangleNormals.empty());
    EXPECT_EQ(m->totalArea, 0.0);
}

TEST(CreateMouldingInspectors, KeepsCopiesIndependentOfTheHostArrays) {
    int size[3] = {2, 1, 1};
    double origin[3] = {1.5, 2.5, 3.5};
    std::vector<unsigned char> voxels = {240, 255};
    std::vector<int> tris = {0, 1, 2};
    std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    test::InspectorPtr m(VelidorInteractiveSolver::InitMouldingInspectors(size, voxels, origin, 0.5, 1, 3,
                                                                          tris.data(), coords.data()));
    ASSERT_NE(m, nullptr);
    size[0] = 7;
    origin[0] = -1;
    // The vectors are overwritten after creation. tris and coords keep their length and so their
    // storage, which means an inspector that had kept only the pointers would now read 9 and 42.
    voxels.assign(5, 0);
    tris.assign(3, 9);
    coords.assign(9, 42.0);
    EXPECT_EQ(m->gridX, 2);
    EXPECT_EQ(m->gridOrigin[0], 1.5);
    EXPECT_EQ(m->voxelSize, 0.5);
    EXPECT_EQ(m->voxels, (std::vector<std::uint8_t>{240, 255}));
    EXPECT_EQ(m->triangleVertexIds, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(m->vertexCoords[3], 1.0);
    // The normal still comes from the original corners.
    EXPECT_EQ(m->triangleNormals[0].z, 1.0);
}

TEST(CreateMouldingInspectors, ANewInspectorHasOnlyEmptyResults) {
    namespace api = VelidorInteractiveSolver;
    // The grid is filled and the mesh has a triangle, so the empty results below come from no
    // inspection having run, not from a lack of data.
    auto m = makeInspector(3, 3, 3, std::vector<unsigned char>(27, 255), {0, 1, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    ASSERT_NE(m, nullptr);
    api::MouldingInspectors* h = m.get();
    for (const auto& g : test::kVoxelListGetters) {
        EXPECT_EQ(g.count(h), 0) << g.name;
        EXPECT_TRUE(g.copy(h).empty()) << g.name;
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(api::GetUndercutsCount(h, axis), 0);
        EXPECT_EQ(api::GetLowDraftAngleCount(h, axis), 0);
        EXPECT_TRUE(api::GetUndercutVoxelIDs(h, axis).empty());
        EXPECT_EQ(api::GetLowDraftAnglePrecentage(h, axis), 0.0);
    }
    // Starting at -1 shows that the getter writes all three values even when there is nothing to
    // report.
    double percentages[3] = {-1, -1, -1};
    api::GetUndercutPrecentage(h, percentages);
    EXPECT_EQ(percentages[0], 0.0);
    EXPECT_EQ(percentages[1], 0.0);
    EXPECT_EQ(percentages[2], 0.0);
    EXPECT_EQ(m->draftThresholdDegrees, 0.0);
    EXPECT_EQ(m->draftSineLimit, 0.0);
}

// Inputs the library refuses with a null handle instead of reading out of bounds or overflowing.
TEST(CreateMouldingInspectors, RefusesUnsoundInputsWithNull) {
    // One row holds one fault. The sound values are a 2 x 2 x 2 grid with 8 bytes and one triangle
    // on 3 vertices, so a null result can be put down to the field that differs.
    struct Case {
        const char* fault;
        int size[3];
        // Kept apart from the grid size so that the two can disagree.
        std::size_t voxelBytes;
        bool nullSize, nullOrigin;
        int triangleCount, vertexCount;
        bool nullTriangles, nullVertices;
        int badIndex;  // written into the first corner when not INT_MIN
    };
    // Two rows sit on 32-bit limits. 65536 * 65536 * 2 is 2^33, which wraps to 0 and would then
    // match the empty voxel vector, so the overflow must be noticed before the lengths are
    // compared. 715827883 * 3 is 2147483649, and this is the smallest triangle count whose product
    // exceeds INT_MAX. With 3 vertices, index 3 is the first one past the end.
    const Case cases[] = {
        {"null grid size", {2, 2, 2}, 8, true, false, 1, 3, false, false, INT_MIN},
        {"null origin", {2, 2, 2}, 8, false, true, 1, 3, false, false, INT_MIN},
        {"negative gridX", {-2, 2, 2}, 8, false, false, 1, 3, false, false, INT_MIN},
        {"negative gridZ", {2, 2, -2}, 8, false, false, 1, 3, false, false, INT_MIN},
        {"grid product overflows", {65536, 65536, 2}, 0, false, false, 1, 3, false, false, INT_MIN},
        {"voxel vector too short", {2, 2, 2}, 7, false, false, 1, 3, false, false, INT_MIN},
        {"voxel vector too long", {2, 2, 2}, 9, false, false, 1, 3, false, false, INT_MIN},
        {"negative triangle count", {2, 2, 2}, 8, false, false, -1, 3, false, false, INT_MIN},
        {"negative vertex count", {2, 2, 2}, 8, false, false, 1, -3, false, false, INT_MIN},
        {"triangle count times 3 overflows", {2, 2, 2}, 8, false, false, 715827883, 3, false, false, INT_MIN},
        {"null triangles", {2, 2, 2}, 8, false, false, 1, 3, true, false, INT_MIN},
        {"null vertices", {2, 2, 2}, 8, false, false, 1, 3, false, true, INT_MIN},
        {"vertex index past the end", {2, 2, 2}, 8, false, false, 1, 3, false, false, 3},
        {"negative vertex index", {2, 2, 2}, 8, false, false, 1, 3, false, false, -1},
    };
    for (const Case& c : cases) {
        int size[3] = {c.size[0], c.size[1], c.size[2]};
        double origin[3] = {0, 0, 0};
        std::vector<unsigned char> voxels(c.voxelBytes, 255);
        std::vector<int> tris = {0, 1, 2};
        if (c.badIndex != INT_MIN) tris[0] = c.badIndex;
        std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // The counts stay as given when a pointer is null, so a null array comes with a count that
        // says there is something to read.
        test::InspectorPtr m(VelidorInteractiveSolver::InitMouldingInspectors(
            c.nullSize ? nullptr : size, voxels, c.nullOrigin ? nullptr : origin, 1.0, c.triangleCount,
            c.vertexCount, c.nullTriangles ? nullptr : tris.data(), c.nullVertices ? nullptr : coords.data()));
        EXPECT_EQ(m, nullptr) << c.fault;
    }
}

// Null mesh arrays are accepted here because zero counts leave nothing to read. A grid size of 0
// is valid, unlike a negative one, and its product of 0 agrees with the empty voxel vector.
TEST(CreateMouldingInspectors, AcceptsNullMeshArraysWithZeroCountsAndAnEmptyGrid) {
    int size[3] = {0, 0, 0};
    double origin[3] = {0, 0, 0};
    std::vector<unsigned char> none;
    test::InspectorPtr m(VelidorInteractiveSolver::InitMouldingInspectors(size, none, origin, 1.0, 0, 0, nullptr,
                                                                          nullptr));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->voxelCount, 0);
}

}  // namespace
}  // namespace velidor
