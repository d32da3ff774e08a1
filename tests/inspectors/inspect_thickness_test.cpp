#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fixtures/inspector_fixture.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;
using test::InspectorPtr;

// Stands for a voxel without a usable thickness. Comparisons with NaN are false, so it should
// enter no list.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The seven lists in the order far too thin, too thin, far too thick, too
// thick, extremely thin, extremely thick, outside the nominal band.
using Lists = std::vector<std::vector<unsigned int>>;

// The expected values are matched by position, so this order and the order in the tests' tables
// must change together.
Lists listsOf(api::MouldingInspectors* m) {
    return {api::GetFarTooThinVoxelsIDs(m), api::GetTooThinVoxelsIDs(m),    api::GetFarTooThickVoxelsIDs(m),
            api::GetTooThickVoxelsIDs(m),   api::GetExtermeThinVoxelsIDs(m), api::GetExtremeThickVoxelsIDs(m),
            api::GetLargeWallVariationVoxelsIDs(m)};
}

// The worked limits: far too thin 1, too thin 2, far too thick 8, too thick 6,
// extreme 0.5 / 10, nominal 4 with a 25 % band (3 to 5).
void inspectWorked(api::MouldingInspectors* m, std::vector<float>& thickness, bool skip240 = false) {
    // The far too thick limit (8) comes before the too thick one (6), just as the far too thin
    // limit precedes the too thin one. Swapping a pair would still compile, as all of these are
    // plain numbers.
    api::InspectThickness(m, thickness.data(), 1, 2, 8, 6, 0.5f, 10, 4, 0.25f, skip240);
}

// One row of examined voxels in the middle layer of an n x 1 x 3 grid.
InspectorPtr middleRow(int n, unsigned char byte = 255) {
    // Three layers are the fewest that leave one to examine, because the first and the last are
    // skipped. The row then occupies ids n to 2n - 1, and the thickness array needs all 3n entries
    // as it is indexed by voxel id.
    std::vector<unsigned char> voxels(3 * static_cast<std::size_t>(n), 0);
    for (int x = 0; x < n; ++x) voxels[n + x] = byte;
    return test::makeGridInspector(n, 1, 3, voxels);
}

TEST(InspectThickness, SortsTheWorkedValuesIntoTheirClasses) {
    // Each limit itself among the values: a value equal to a limit stays on the nominal side of it.
    const float values[] = {0.4f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kNaN};
    const int n = 14;
    auto m = middleRow(n);
    std::vector<float> thickness(3 * n, 0.0f);
    for (int x = 0; x < n; ++x) thickness[n + x] = values[x];
    inspectWorked(m.get(), thickness);
    // Ids of the middle row are n + x.
    auto ids = [&](std::initializer_list<unsigned> xs) {
        std::vector<unsigned int> out;
        for (unsigned x : xs) out.push_back(n + x);
        return out;
    };
    const Lists expected = {ids({0, 1}), ids({2}), ids({10, 11, 12}), ids({8, 9}), ids({0}), ids({12}),
                            ids({0, 1, 2, 3, 7, 8, 9, 10, 11, 12})};
    EXPECT_EQ(listsOf(m.get()), expected);
}

TEST(InspectThickness, ExaminesByteValuesAndLayersAsDocumented) {
    struct Case {
        const char* what;
        unsigned char byte;
        int z;
        bool skip240;
        bool listed;
    } cases[] = {
        {"240 examined by default", 240, 1, false, true}, {"240 skipped on request", 240, 1, true, false},
        {"241 examined despite skip", 241, 1, true, true}, {"239 never examined", 239, 1, false, false},
        {"0 never examined", 0, 1, false, false},          {"first layer never examined", 255, 0, false, false},
        {"last layer never examined", 255, 3, false, false}, {"second layer examined", 255, 1, false, true},
        {"second to last layer examined", 255, 2, false, true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> voxels(2 * 2 * 4, 0);
        // The tested voxel is (1, 1, z), so the id is 3 + 4z: 7 in the second layer of four, 11 in
        // the third.
        const int id = 1 + 2 * 1 + 4 * c.z;
        voxels[id] = c.byte;
        auto m = test::makeGridInspector(2, 2, 4, voxels);
        // All entries get the same thin value, so only the byte and the layer of the one marked
        // voxel can decide whether it is listed.
        std::vector<float> thickness(16, 0.4f);  // a value every list but the thick ones takes
        inspectWorked(m.get(), thickness, c.skip240);
        const std::vector<unsigned int> expected =
            c.listed ? std::vector<unsigned int>{static_cast<unsigned int>(id)} : std::vector<unsigned int>{};
        EXPECT_EQ(api::GetFarTooThinVoxelsIDs(m.get()), expected) << c.what;
        EXPECT_EQ(api::GetExtermeThinVoxelsIDs(m.get()), expected) << c.what;
        EXPECT_EQ(api::GetLargeWallVariationVoxelsIDs(m.get()), expected) << c.what;
    }
}

TEST(InspectThickness, ExaminesNothingInGridsOfTwoLayersOrLess) {
    for (int gridZ : {0, 1, 2}) {
        auto m = test::makeGridInspector(2, 2, gridZ, std::vector<unsigned char>(4 * gridZ, 255));
        ASSERT_NE(m, nullptr);
        // The extra entry keeps data() from being null when gridZ is 0. A null thickness pointer
        // has a test of its own and would hide what the empty grid does.
        std::vector<float> thickness(4 * gridZ + 1, 0.1f);
        inspectWorked(m.get(), thickness);
        EXPECT_EQ(api::GetFarTooThinVoxelsCount(m.get()), 0) << gridZ;
        EXPECT_EQ(api::GetLargeWallVariationVoxelsCount(m.get()), 0) << gridZ;
    }
}

// The band runs from 4 * (1 - tolerance) to 4 * (1 + tolerance), ends included. With -0.25 the
// ends cross to 5 and 3, so each number is below the lower or above the upper one, 4 included. NaN
// fails both comparisons and stays out even then.
TEST(InspectThickness, VariationBandEdges) {
    struct Case {
        const char* what;
        float tolerance;
        std::vector<unsigned> listedX;  // of values 3, 4, 5, NaN
    } cases[] = {
        {"zero tolerance lists all but the nominal", 0.0f, {0, 2}},
        {"negative tolerance lists every number", -0.25f, {0, 1, 2}},
        {"ordinary band keeps its ends", 0.25f, {}},
    };
    for (const Case& c : cases) {
        auto m = middleRow(4);
        std::vector<float> thickness = {0, 0, 0, 0, 3, 4, 5, kNaN, 0, 0, 0, 0};
        api::InspectThickness(m.get(), thickness.data(), 1, 2, 8, 6, 0.5f, 10, 4, c.tolerance, false);
        std::vector<unsigned int> expected;
        for (unsigned x : c.listedX) expected.push_back(4 + x);
        EXPECT_EQ(api::GetLargeWallVariationVoxelsIDs(m.get()), expected) << c.what;
    }
}

TEST(InspectThickness, TooThinStaysEmptyWhenItsLimitIsBelowFarTooThin) {
    auto m = middleRow(3);
    std::vector<float> thickness = {0, 0, 0, 0.5f, 1.5f, 2.5f, 0, 0, 0};
    // Far too thin is tested first, below 2 here, and takes 0.5 and 1.5. What is left is at least
    // 2 and cannot be below the too thin limit of 1.
    api::InspectThickness(m.get(), thickness.data(), 2, 1, 8, 6, 0.1f, 10, 4, 0.25f, false);
    EXPECT_EQ(api::GetTooThinVoxelsCount(m.get()), 0);
    EXPECT_EQ(api::GetFarTooThinVoxelsIDs(m.get()), (std::vector<unsigned int>{3, 4}));
}

TEST(InspectThickness, ExtremeLimitsOutOfOrderListAVoxelOnceAtMost) {
    // Extremely thin below 10, extremely thick above 0.5: 4 lies in both ranges
    // but only the thin test is made for it.
    auto m = middleRow(3);
    std::vector<float> thickness = {0, 0, 0, 0.4f, 4, 11, 0, 0, 0};
    api::InspectThickness(m.get(), thickness.data(), 1, 2, 8, 6, 10, 0.5f, 4, 0.25f, false);
    // 0.4 and 4 are below 10 and go to the thin list. 11 is not, so it is the only one to reach
    // the thick test.
    EXPECT_EQ(api::GetExtermeThinVoxelsIDs(m.get()), (std::vector<unsigned int>{3, 4}));
    EXPECT_EQ(api::GetExtremeThickVoxelsIDs(m.get()), (std::vector<unsigned int>{5}));
}

// Lists are extended and not replaced, so the same ids appear twice, the second block after the
// first. Per run 0.4, 7 and 11 fall outside the band of 3 to 5, which makes 6 entries after two
// runs.
TEST(InspectThickness, SecondRunAppendsAfterTheFirst) {
    auto m = middleRow(4);
    std::vector<float> thickness = {0, 0, 0, 0, 0.4f, 7, 11, 4, 0, 0, 0, 0};
    inspectWorked(m.get(), thickness);
    const Lists once = listsOf(m.get());
    inspectWorked(m.get(), thickness);
    Lists twice = once;
    for (std::size_t k = 0; k < twice.size(); ++k) twice[k].insert(twice[k].end(), once[k].begin(), once[k].end());
    EXPECT_EQ(listsOf(m.get()), twice);
    EXPECT_EQ(api::GetLargeWallVariationVoxelsCount(m.get()), 6);
}

// The word-at-a-time skip over empty space must not lose part voxels at any
// offset or at the end of the examined range.
TEST(InspectThickness, FindsLonePartVoxelsAtEveryOffsetOfALongLayer) {
    // The examined layer has 37 * 3 = 111 voxels, 13 words of 8 and 7 left over, so the last
    // positions test the tail after the whole words.
    const int gridX = 37, gridY = 3, gridZ = 3;  // odd sizes: the range is not a multiple of 8
    for (int x = 0; x < gridX * gridY; ++x) {
        // The filler is 17 and not 0, so a skip that recognised only zero words would not do: each
        // byte has to be judged against the material limit.
        std::vector<unsigned char> voxels(gridX * gridY * gridZ, 17);
        const int id = gridX * gridY + x;
        voxels[id] = 240;
        auto m = test::makeGridInspector(gridX, gridY, gridZ, voxels);
        std::vector<float> thickness(voxels.size(), 0.4f);
        inspectWorked(m.get(), thickness);
        EXPECT_EQ(api::GetFarTooThinVoxelsIDs(m.get()), (std::vector<unsigned int>{static_cast<unsigned>(id)}))
            << x;
    }
}

// A zero thickness lies outside the nominal band, so an empty band list shows that no voxel was
// examined. For the null handle there is nothing to read back, and returning without a crash is
// the whole check.
TEST(InspectThickness, NullThicknessOrHandleDoesNothing) {
    auto m = middleRow(3);
    api::InspectThickness(m.get(), nullptr, 1, 2, 8, 6, 0.5f, 10, 4, 0.25f, false);
    EXPECT_EQ(api::GetLargeWallVariationVoxelsCount(m.get()), 0);
    float thickness[9] = {};
    api::InspectThickness(nullptr, thickness, 1, 2, 8, 6, 0.5f, 10, 4, 0.25f, false);
}

}  // namespace
}  // namespace velidor
