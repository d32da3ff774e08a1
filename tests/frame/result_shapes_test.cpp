/*
 * Checks the forms in which an inspector's result lists reach a caller: a count with an array the
 * caller allocates, or a returned vector. One helper puts known voxel ids and values straight into
 * the lists, and each test builds its own inspector with it and calls the getters on the raw
 * pointer. Several output arrays start with a marker such as 77 or -7, so entries a getter left
 * alone can be told from written ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "inspectors/moulding_inspectors.h"
#include "fixtures/inspector_fixture.h"
#include "fixtures/voxel_list_getters.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

// A 10 x 20 x 30 inspector whose result lists are set directly, so every shape
// can be checked without running an inspection.
test::InspectorPtr listedInspector() {
    // The byte count has to match the grid, 10 * 20 * 30 = 6000, which makes 0 and 5999 in the id
    // list the first and last valid ids.
    auto m = test::makeGridInspector(10, 20, 30, std::vector<unsigned char>(6000, 0));
    const std::vector<std::uint32_t> ids = {1234, 0, 5999};
    m->tooThinVoxels = ids;
    m->tooThickVoxels = ids;
    m->farTooThinVoxels = ids;
    m->farTooThickVoxels = ids;
    m->extremeThinVoxels = ids;
    m->extremeThickVoxels = ids;
    m->largeWallVariationVoxels = ids;
    m->knifeEdgeVoxels = ids;
    m->knifeEdgeValues = {0.1, 2.5, 1.0 / 3.0};
    // Percentages and first triangle ids differ by axis (10, 20, 30 and 7, 8, 9), so a getter
    // reading the wrong axis is noticed there. The undercut ids are the same on all three axes.
    for (int a = 0; a < 3; ++a) {
        m->undercutVoxels[a] = ids;
        m->undercutPercentages[a] = 10.0 * (a + 1);
        m->lowDraftTriangles[a] = {7u + a, 3u};
        m->lowDraftAngles[a] = {0.1, 0.25};
        m->lowDraftPercentages[a] = 1.5 * (a + 1);
    }
    return m;
}

// x runs fastest: 1234 = 6 * 200 + 3 * 10 + 4 gives (4, 3, 6), and 5999 gives the far corner (9,
// 19, 29).
const std::vector<unsigned int> kTriplets = {4, 3, 6, 0, 0, 0, 9, 19, 29};

TEST(ResultShapes, VoxelListsDecodeIntoTripletsInListOrder) {
    auto m = listedInspector();
    api::MouldingInspectors* h = m.get();
    for (const auto& g : test::kVoxelListGetters) {
        EXPECT_EQ(g.count(h), 3) << g.name;
        // The count is in voxels but each one takes three numbers, hence 9 entries.
        std::vector<unsigned int> xyz(9, 77);
        g.fill(h, xyz.data());
        EXPECT_EQ(xyz, kTriplets) << g.name;
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(api::GetUndercutsCount(h, axis), 3);
        std::vector<unsigned int> xyz(9, 77);
        api::GetUndercuts(h, axis, xyz.data());
        EXPECT_EQ(xyz, kTriplets) << axis;
    }
}

TEST(ResultShapes, ValueListsRoundToTheNearestFloat) {
    auto m = listedInspector();
    std::vector<float> values(3, 0.0f);
    api::GetKnifeEdgeValues(m.get(), values.data());
    // 0.1 and 1/3 have no exact binary form, so plain equality holds only when the getter yields
    // the float nearest to the stored value.
    EXPECT_EQ(values[0], 0.1f);
    EXPECT_EQ(values[1], 2.5f);
    EXPECT_EQ(values[2], 1.0f / 3.0f);
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<float> angles(2, 0.0f);
        std::vector<unsigned int> tris(2, 0);
        EXPECT_EQ(api::GetLowDraftAngleCount(m.get(), axis), 2);
        api::GetLowDraftAngleAngles(m.get(), axis, angles.data());
        api::GetLowDraftAngleTriIds(m.get(), axis, tris.data());
        EXPECT_EQ(angles, (std::vector<float>{0.1f, 0.25f}));
        EXPECT_EQ(tris, (std::vector<unsigned int>{7u + axis, 3u}));
        EXPECT_EQ(api::GetLowDraftAnglePrecentage(m.get(), axis), 1.5 * (axis + 1));
    }
    double percentages[3] = {};
    api::GetUndercutPrecentage(m.get(), percentages);
    EXPECT_EQ(percentages[0], 10.0);
    EXPECT_EQ(percentages[1], 20.0);
    EXPECT_EQ(percentages[2], 30.0);
}

TEST(ResultShapes, CopiesOutliveAndDoNotAliasTheHandle) {
    auto m = listedInspector();
    std::vector<unsigned int> copy = api::GetTooThinVoxelsIDs(m.get());
    std::vector<unsigned int> axisCopy = api::GetUndercutVoxelIDs(m.get(), 2);
    // Writing to the copy must not show in a second read, and both copies must stay readable once
    // the inspector is gone.
    copy[0] = 1;
    EXPECT_EQ(api::GetTooThinVoxelsIDs(m.get())[0], 1234u);
    m.reset();
    EXPECT_EQ(copy, (std::vector<unsigned int>{1, 0, 5999}));
    EXPECT_EQ(axisCopy, (std::vector<unsigned int>{1234, 0, 5999}));
}

TEST(ResultShapes, AxisOutsideTheRangeActsLikeAnEmptyList) {
    auto m = listedInspector();
    // Takes the neighbours of the valid range 0 to 2 as well as both ends of int.
    for (int axis : {-1, 3, 1000, INT_MIN, INT_MAX}) {
        std::vector<unsigned int> out(9, 77);
        std::vector<float> values(3, -7.0f);
        EXPECT_EQ(api::GetUndercutsCount(m.get(), axis), 0);
        EXPECT_EQ(api::GetLowDraftAngleCount(m.get(), axis), 0);
        EXPECT_TRUE(api::GetUndercutVoxelIDs(m.get(), axis).empty());
        EXPECT_EQ(api::GetLowDraftAnglePrecentage(m.get(), axis), 0.0);
        // Both id getters share one array, which must still hold 77 throughout.
        api::GetUndercuts(m.get(), axis, out.data());
        api::GetLowDraftAngleTriIds(m.get(), axis, out.data());
        api::GetLowDraftAngleAngles(m.get(), axis, values.data());
        EXPECT_EQ(out, std::vector<unsigned int>(9, 77)) << axis;
        EXPECT_EQ(values, std::vector<float>(3, -7.0f)) << axis;
    }
}

TEST(ResultShapes, NullOutputArraysAreIgnored) {
    auto m = listedInspector();
    api::GetTooThinVoxels(m.get(), nullptr);
    api::GetKnifeEdges(m.get(), nullptr);
    api::GetKnifeEdgeValues(m.get(), nullptr);
    api::GetUndercutPrecentage(m.get(), nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        api::GetUndercuts(m.get(), axis, nullptr);
        api::GetLowDraftAngleTriIds(m.get(), axis, nullptr);
        api::GetLowDraftAngleAngles(m.get(), axis, nullptr);
    }
    // The list is still complete after the calls with null.
    EXPECT_EQ(api::GetTooThinVoxelsCount(m.get()), 3);
}

// A value list longer than its id list must not be read past the ids' count.
TEST(ResultShapes, ValueGettersTakeTheirLengthFromTheIdList) {
    auto m = listedInspector();
    // Leaves one id against three values, so only 0.1 may be written.
    m->knifeEdgeVoxels.resize(1);
    std::vector<float> values(3, -7.0f);
    api::GetKnifeEdgeValues(m.get(), values.data());
    EXPECT_EQ(values, (std::vector<float>{0.1f, -7.0f, -7.0f}));
}

}  // namespace
}  // namespace velidor
