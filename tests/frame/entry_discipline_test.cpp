/*
 * Passes null handles to the inspector, strip and weld-line functions and checks that counts are
 * zero, copies are empty and status results are false. Output buffers start out with marker values
 * and are shared by many calls, then checked together after a group of calls, so a write by any
 * call in the group shows up there. The release functions are called with null as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VelidorInteractiveSolver.h"
#include "fixtures/voxel_list_getters.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;

// Every entry point given a null handle: zero results, nothing written, nothing raised.
TEST(NullHandles, EveryFunctionIsHarmless) {
    api::MouldingInspectors* none = nullptr;
    const unsigned int kUntouched = 0xDEADBEEFu;
    std::vector<unsigned int> xyz(6, kUntouched);
    std::vector<float> values(2, -7.0f);
    double percentages[3] = {-1, -1, -1};

    // The table supplies count, fill and copy for each voxel list, so a getter added to it is
    // tested here without further code.
    for (const auto& g : test::kVoxelListGetters) {
        EXPECT_EQ(g.count(none), 0) << g.name;
        g.fill(none, xyz.data());
        EXPECT_TRUE(g.copy(none).empty()) << g.name;
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(api::GetUndercutsCount(none, axis), 0);
        EXPECT_EQ(api::GetLowDraftAngleCount(none, axis), 0);
        EXPECT_TRUE(api::GetUndercutVoxelIDs(none, axis).empty());
        EXPECT_EQ(api::GetLowDraftAnglePrecentage(none, axis), 0.0);
        api::GetUndercuts(none, axis, xyz.data());
        api::GetLowDraftAngleTriIds(none, axis, xyz.data());
        api::GetLowDraftAngleAngles(none, axis, values.data());
    }
    api::GetKnifeEdgeValues(none, values.data());
    api::GetUndercutPrecentage(none, percentages);
    // These checks come after all calls that share the buffers; a failure says that something
    // wrote, but not which call did.
    for (unsigned int v : xyz) EXPECT_EQ(v, kUntouched);
    for (float v : values) EXPECT_EQ(v, -7.0f);
    for (double p : percentages) EXPECT_EQ(p, -1.0);

    float thickness[1] = {1.0f};
    api::InspectThickness(none, thickness, 1, 2, 8, 6, 0.5f, 10, 4, 0.25f, false);
    api::InspectDraftAngle(none, 5.0);
    api::InspectUndercuts(none);
    api::InspectKnifeEdges(none, 1.0);
    api::ReleaseMouldingInspectors(none);

    VoxelMeshStrip* strip = nullptr;
    double d[1] = {-1};
    unsigned int order[1] = {kUntouched};
    float cost[1] = {-7.0f};
    // One single-element array stands for all five segment outputs, which is enough because
    // nothing may be written to it.
    EXPECT_FALSE(api::GetStrip(strip, d, d, d, d, d, order, cost));
    EXPECT_FALSE(api::GetDebugVoxelResults(strip, cost));
    api::SetStripInjTime(strip, 1.0);
    api::SetStripMaterial(strip, nullptr);
    api::ReleseStrip(strip);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(order[0], kUntouched);
    EXPECT_EQ(cost[0], -7.0f);

    VoxelMeshWeldLines* welds = nullptr;
    // order and cost still hold their markers from the strip calls, so they can serve again.
    EXPECT_FALSE(api::GetVoxelsOnWeldLines(welds, order, cost));
    api::ReleseWeldLines(welds);
    EXPECT_EQ(order[0], kUntouched);
}

}  // namespace
}  // namespace velidor
