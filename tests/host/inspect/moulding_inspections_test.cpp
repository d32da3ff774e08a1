/*
 * Checks which voxels the inspections put into each thickness class, on a box whose thickness
 * values are written by the test instead of measured. The box is voxelized, each solid voxel gets
 * one of seven values by its x column, and the ids are collected per value as the expected answer.
 * runInspections then fills the classes, which are compared by position, name and set of ids.
 */
#include "inspect/moulding_inspections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "part_fixtures.h"
#include "read/mesh_topology.h"

namespace velidor::host::test {
namespace {

// The host's limits go to the library in its own order (far too thick before
// too thick): each class gets the voxels of the thickness meant for it.
TEST(MouldingInspections, ThicknessClassesGetTheVoxelsOfTheirLimits) {
    const double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {5.0, 3.0, 3.0};
    PartRead read;
    read.mesh = boxMesh(lo, hi);
    Grid grid;
    grid.part = voxelizeFixture(read.mesh, 0.5).part;
    const GridPlan& g = grid.part.grid;
    // Against a nominal wall of 2 mm: limits 1, 1.6, 2.6, 4 (and 0.6, 6 extreme).
    const float byColumn[] = {0.5f, 0.8f, 1.4f, 2.0f, 3.0f, 5.0f, 7.0f};
    ThicknessResult thickness;
    thickness.nominal = 2.0f;
    thickness.values.assign(g.voxelCount(), 0.0f);
    std::map<float, std::vector<unsigned int>> withValue;
    for (std::size_t id = 0; id < g.voxelCount(); ++id) {
        if (grid.part.voxels[id] == kOutsideByte) continue;
        const auto c = g.coordinates(id);
        // The ten solid columns of the 5 mm box map to indices 0, 0, 1, 2, 2, 3, 4, 4, 5, 6, so
        // each of the seven values occurs.
        const float v = byColumn[(c[0] - kGridMargin) * 7 / 10];
        thickness.values[id] = v;
        // Solid voxels in the grid's first and last z layer are left out of the expected ids, so a
        // class that holds one fails the comparison.
        if (c[2] > 0 && c[2] + 1 < static_cast<std::size_t>(g.gridZ)) withValue[v].push_back(static_cast<unsigned int>(id));
    }
    ASSERT_EQ(withValue.size(), 7u);
    Options options;
    Progress quiet(true);
    DraftResult draft;
    UndercutResult undercuts;
    KnifeEdgeResult knives;
    runInspections(read, grid, thickness, options, draft, undercuts, knives, quiet);
    ASSERT_EQ(thickness.classes.size(), 7u);
    const auto join = [&](std::initializer_list<float> values) {
        std::vector<unsigned int> ids;
        for (const float v : values) ids.insert(ids.end(), withValue[v].begin(), withValue[v].end());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // 2.0 is expected in none of these classes, while 0.5 and 7.0 are expected twice: in the far
    // class and in the extreme one.
    struct Expected {
        const char* name;
        std::vector<unsigned int> ids;
    } expected[] = {
        {"far too thin", join({0.5f, 0.8f})}, {"too thin", join({1.4f})},       {"too thick", join({3.0f})},
        {"far too thick", join({5.0f, 7.0f})}, {"extremely thin", join({0.5f})}, {"extremely thick", join({7.0f})},
    };
    for (std::size_t k = 0; k < 6; ++k) {
        std::vector<unsigned int> got = thickness.classes[k].ids;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(thickness.classes[k].name, expected[k].name);
        EXPECT_EQ(got, expected[k].ids) << expected[k].name;
    }
}

}  // namespace
}  // namespace velidor::host::test
