#include "strip/fill_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace velidor {
namespace {

static_assert(FillRuns::kRunShift == 3, "the cases below are laid out for runs of 8 voxels");

TEST(FillRuns, StoresOnlyRunsWithPartVoxelsWithoutAliasing) {
    // 60 voxels in runs of 8: part at 3 (run 0) and 50..59 (runs 6 and 7, the last one
    // partial); runs 1 to 5 have none.
    std::vector<unsigned char> voxels(60, 0);
    voxels[3] = 240;
    for (int i = 50; i < 60; ++i) voxels[static_cast<std::size_t>(i)] = 255;
    voxels[20] = 239;  // just below the part bytes
    FillRuns runs(voxels.size(), voxels.data());
    EXPECT_EQ(runs.storedRuns(), 4u);  // the zero run and three part runs
    for (std::size_t i = 0; i < voxels.size(); ++i)
        if (voxels[i] >= 240) runs[i] = VoxelFill{static_cast<float>(i), 2.0f * static_cast<float>(i), 1.0f, 0.0f};
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        const VoxelFill& v = runs[i];
        const float expected = voxels[i] >= 240 ? static_cast<float>(i) : 0.0f;
        EXPECT_EQ(v.fillDistance, expected) << i;
        EXPECT_EQ(v.fillCost, 2.0f * expected) << i;
        EXPECT_EQ(v.flowResistance, voxels[i] >= 240 ? 1.0f : 0.0f) << i;
    }
}

TEST(FillRuns, CopiesTheThicknessOfEveryVoxelOfTheStoredRunsUpToThePartialLastOne) {
    // 70 voxels: part at 5 (run 0) and 66 (run 8, partial); runs 1 to 7 have none.
    std::vector<unsigned char> voxels(70, 0);
    voxels[5] = 240;
    voxels[66] = 255;
    std::vector<float> thickness(voxels.size());
    for (std::size_t i = 0; i < thickness.size(); ++i) thickness[i] = 0.5f + static_cast<float>(i);
    const FillRuns runs(voxels.size(), voxels.data(), thickness.data());
    for (std::size_t i : {0u, 5u, 7u, 64u, 66u, 69u}) {
        EXPECT_EQ(runs[i].thickness, thickness[i]) << i;
        EXPECT_EQ(runs[i].fillCost, 0.0f) << i;
    }
    EXPECT_EQ(runs[20].thickness, 0.0f);  // the shared zero run
}

TEST(FillRuns, GridsLastVoxelAloneInItsRunGetsItsOwnRecord) {
    // The part's only voxel is the grid's last one: alone in a partial last run
    // of one or five voxels, or at the end of a whole one.
    for (std::size_t count : {57u, 61u, 64u, 1u}) {
        std::vector<unsigned char> voxels(count, 0);
        voxels[count - 1] = 240;
        std::vector<float> thickness(count);
        for (std::size_t i = 0; i < count; ++i) thickness[i] = 0.5f + static_cast<float>(i);
        FillRuns runs(count, voxels.data(), thickness.data());
        EXPECT_EQ(runs.storedRuns(), 2u) << count;
        EXPECT_EQ(runs[count - 1].thickness, thickness[count - 1]) << count;
        runs[count - 1].fillCost = 7.0f;
        EXPECT_EQ(runs[count - 1].fillCost, 7.0f) << count;
        if (count > 8) {
            EXPECT_EQ(runs[0].fillCost, 0.0f) << count;  // not the shared zero run
        }
    }
}

TEST(FillRuns, OneBaseServesASpanAcrossTwoRuns) {
    // Runs 1 and 2 stored (part at 14 and 17), runs 3 to 5 not, run 6 stored (part at
    // 49 and 55), run 7 not.
    std::vector<unsigned char> voxels(64, 0);
    for (int i : {14, 17, 49, 55}) voxels[static_cast<std::size_t>(i)] = 250;
    FillRuns runs(voxels.size(), voxels.data());
    for (std::size_t i : {14u, 17u, 49u, 55u}) runs[i].fillCost = static_cast<float>(i);
    struct Case {
        std::size_t first;
        std::size_t part;  // a part voxel in [first, first + 4]
    };
    const Case cases[] = {{13, 14}, {13, 17}, {14, 17}, {45, 49}, {47, 49}, {52, 55}};
    for (const Case& c : cases) {
        const std::size_t index = runs.baseOfSpan(c.first, c.first + 4) + c.part;
        EXPECT_EQ(runs.pool()[index].fillCost, static_cast<float>(c.part)) << c.first << " " << c.part;
    }
}

TEST(FillRuns, EmptyGridHasOnlyTheZeroRun) {
    FillRuns runs(0, nullptr);
    EXPECT_EQ(runs.storedRuns(), 1u);
    EXPECT_EQ(runs[0].fillCost, 0.0f);
}

}  // namespace
}  // namespace velidor
