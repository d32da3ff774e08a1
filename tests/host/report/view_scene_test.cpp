#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <set>
#include <stdexcept>

#include "part_fixtures.h"
#include "report/view_scene.h"
#include "run/analyse.h"

namespace velidor::host::test {
namespace {

Results analyseBox(double voxelSize) {
    ScratchDir dir;
    const double lo[3] = {0, 0, 0}, hi[3] = {12, 8, 4};
    writeBinaryStl(dir.file("box.stl"), boxMesh(lo, hi));
    Options options;
    options.input = dir.file("box.stl");
    options.voxelSize = voxelSize;
    options.gates = {{0.5, 0.5, 0.5}};
    options.quiet = true;
    Progress progress(true);
    return analysePart(options, progress);
}

const ViewLayer& layer(const ViewScene& s, const std::string& name) {
    for (const ViewLayer& l : s.layers)
        if (l.name == name) return l;
    throw std::runtime_error("no layer " + name);
}

// Cells on the box's skin only, each with an exposed face; every layer one value per cell.
void expectSurfaceOfBox(const ViewScene& s) {
    const std::size_t n = s.faces.size();
    ASSERT_EQ(s.cells.size(), 3 * n);
    std::set<std::array<int, 3>> seen;
    for (std::size_t c = 0; c < n; ++c) {
        EXPECT_NE(s.faces[c], 0);
        const std::array<int, 3> at = {s.cells[3 * c], s.cells[3 * c + 1], s.cells[3 * c + 2]};
        EXPECT_TRUE(seen.insert(at).second);
        EXPECT_EQ(s.cellOf[at[0] + s.cellsX * (at[1] + s.cellsY * at[2])], static_cast<std::int32_t>(c));
    }
    for (const ViewLayer& l : s.layers) EXPECT_EQ(l.values.size(), n) << l.name;
}

TEST(ViewScene, FullResolutionCellsAreTheSurfaceVoxels) {
    const Results r = analyseBox(0.5);
    const ViewScene s = buildViewScene(r);
    EXPECT_EQ(s.stride, 1);
    expectSurfaceOfBox(s);
    std::size_t surface = 0;
    for (const unsigned char v : r.grid.part.voxels) surface += v == kSurfaceByte;
    EXPECT_EQ(s.faces.size(), surface);
    // The front starts at the gate's corner and reaches every cell.
    const ViewLayer& order = layer(s, "fill-order");
    std::size_t first = 0;
    for (std::size_t c = 0; c < order.values.size(); ++c) {
        ASSERT_TRUE(std::isfinite(order.values[c]));
        if (order.values[c] < order.values[first]) first = c;
    }
    for (int a = 0; a < 3; ++a) EXPECT_LE(s.origin[a] + (s.cells[3 * first + a] + 0.5) * s.cellSize, 1.5);
    // A solid box: the thickness classes and the values cover every cell.
    for (const float v : layer(s, "thickness").values) EXPECT_TRUE(std::isfinite(v) && v > 0.0f);
    for (const float v : layer(s, "thickness-class").values) EXPECT_TRUE(std::isfinite(v));
}

TEST(ViewScene, CoarsensUntilTheSurfaceFits) {
    const Results r = analyseBox(0.25);
    for (const std::size_t maxCells : {std::size_t(4000), std::size_t(600), std::size_t(50)}) {
        SCOPED_TRACE(maxCells);
        const ViewScene s = buildViewScene(r, maxCells);
        EXPECT_GT(s.stride, 1);
        EXPECT_LE(s.faces.size(), maxCells);
        EXPECT_DOUBLE_EQ(s.cellSize, s.stride * r.grid.part.grid.voxelSize);
        expectSurfaceOfBox(s);
        // Every surface voxel lies in a cell.
        for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id) {
            if (r.grid.part.voxels[id] != kSurfaceByte) continue;
            ASSERT_GE(s.cellOfVoxel(r.grid.part.grid, id), 0);
        }
    }
}

TEST(ViewScene, NewFillReplacesTheFillLayers) {
    Results r = analyseBox(0.5);
    ViewScene s = buildViewScene(r);
    const std::vector<float> before = layer(s, "fill-order").values;
    std::reverse(r.fill.order.begin(), r.fill.order.end());
    updateFillLayers(s, r);
    EXPECT_NE(layer(s, "fill-order").values, before);
    const std::string description = sceneDescriptionJson(s, r);
    for (const char* key : {"\"fill-order\"", "\"weld-lines\"", "\"cellSize\"", "\"gates\""})
        EXPECT_NE(description.find(key), std::string::npos) << key;
    EXPECT_EQ(layerBytes(layer(s, "thickness")).size(), 4 * s.faces.size());
    EXPECT_EQ(cellBytes(s).size(), 6 * s.faces.size());
}

// The early update of the order and cost equals the plain rule (a cell takes
// the first voxel of it the front reaches) on a coarse scene, the full update
// agrees with it, and the layers it leaves alone stay as they were.
TEST(ViewScene, OrderLayersAloneEqualThePlainRule) {
    Results r = analyseBox(0.25);
    ViewScene s = buildViewScene(r, 600);
    ASSERT_GT(s.stride, 1);
    std::reverse(r.fill.order.begin(), r.fill.order.end());
    std::reverse(r.fill.cost.begin(), r.fill.cost.end());
    const std::vector<float> timeBefore = layer(s, "fill-time").values;
    std::vector<float> order(s.faces.size(), std::nanf("")), cost(s.faces.size(), std::nanf(""));
    for (std::size_t k = 0; k < r.fill.order.size(); ++k) {
        const std::int32_t c = s.cellOfVoxel(r.grid.part.grid, r.fill.order[k]);
        if (c < 0 || std::isfinite(order[c])) continue;
        order[c] = static_cast<float>(100.0 * static_cast<double>(k) / r.grid.part.partVoxelCount);
        cost[c] = r.fill.cost[k];
    }
    const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
        return true;
    };
    updateFillOrderLayers(s, r);
    EXPECT_TRUE(same(layer(s, "fill-order").values, order));
    EXPECT_TRUE(same(layer(s, "fill-cost").values, cost));
    EXPECT_TRUE(same(layer(s, "fill-time").values, timeBefore));
    updateFillLayers(s, r);
    EXPECT_TRUE(same(layer(s, "fill-order").values, order));
    EXPECT_FALSE(same(layer(s, "fill-time").values, timeBefore));
}

// The fill in seconds and in mm beside the solver's own units: the time is the
// fill order's share of the injection time, the normalised cost the cost times
// the voxel edge, cell for cell; both follow a new fill.
TEST(ViewScene, FillTimeAndNormalisedCostFollowTheFill) {
    Results r = analyseBox(0.5);
    ViewScene s = buildViewScene(r);
    auto expectConsistent = [&] {
        const ViewLayer &order = layer(s, "fill-order"), &cost = layer(s, "fill-cost");
        const ViewLayer &time = layer(s, "fill-time"), &costMm = layer(s, "fill-cost-mm");
        EXPECT_EQ(time.unit, "s");
        EXPECT_EQ(costMm.unit, "mm");
        EXPECT_DOUBLE_EQ(time.hi, r.fill.injectionTime);
        for (std::size_t c = 0; c < order.values.size(); ++c) {
            ASSERT_TRUE(std::isfinite(time.values[c]));
            EXPECT_NEAR(time.values[c], r.fill.injectionTime * (order.values[c] / 100.0 + 1.0 / r.grid.part.partVoxelCount), 1e-6);
            EXPECT_NEAR(costMm.values[c], cost.values[c] * r.grid.part.grid.voxelSize, 1e-4);
        }
    };
    expectConsistent();
    r.fill.injectionTime = 2.5;
    std::reverse(r.fill.order.begin(), r.fill.order.end());
    updateFillLayers(s, r);
    expectConsistent();
    const std::string description = sceneDescriptionJson(s, r);
    for (const char* key : {"\"fill-time\"", "\"fill-cost-mm\""}) EXPECT_NE(description.find(key), std::string::npos) << key;
}

// The scene's layers, built through row tables and per-cell searches, equal
// the plain voxel-by-voxel mapping: thickness the largest of a cell's voxels,
// fill order and time from the first voxel reached, pressure the largest,
// and findings deep in the wall on the nearest surface cell.
TEST(ViewScene, LayersEqualThePlainVoxelByVoxelMapping) {
    for (const double voxel : {0.25, 0.35}) {
        SCOPED_TRACE(voxel);
        Results r = analyseBox(voxel);
        const GridPlan& g = r.grid.part.grid;
        // Every third part voxel an undercut along x, many of them deep inside.
        std::vector<unsigned int> undercut;
        for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id)
            if (r.grid.part.voxels[id] != kOutsideByte && id % 3 == 0) undercut.push_back(static_cast<unsigned int>(id));
        r.undercuts.voxels[0].ids = undercut;
        for (const std::size_t maxCells : {std::size_t(1) << 20, std::size_t(600)}) {
            const ViewScene s = buildViewScene(r, maxCells);
            const std::size_t n = s.faces.size();
            std::vector<float> thickness(n, std::nanf("")), order(n, std::nanf("")), pressure(n, std::nanf("")),
                undercutX(n, 0.0f);
            for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id) {
                const std::int32_t c = s.cellOfVoxel(g, id);
                if (r.grid.part.voxels[id] == kOutsideByte || c < 0) continue;
                if (!(thickness[c] >= r.thickness.values[id])) thickness[c] = r.thickness.values[id];
            }
            for (std::size_t k = 0; k < r.fill.order.size(); ++k) {
                const std::int32_t c = s.cellOfVoxel(g, r.fill.order[k]);
                if (c < 0) continue;
                if (!std::isfinite(order[c])) order[c] = static_cast<float>(100.0 * k / r.grid.part.partVoxelCount);
                if (k < r.pressure.pressure.size() && !(pressure[c] >= r.pressure.pressure[k])) pressure[c] = r.pressure.pressure[k];
            }
            std::size_t deep = 0;
            for (const unsigned int id : undercut) {
                deep += s.cellOfVoxel(g, id) < 0;
                const std::int32_t c = nearestSurfaceCell(s, g, id);
                if (c >= 0) undercutX[c] = 1.0f;
            }
            if (s.stride > 1) {
                EXPECT_GT(deep, 0u);
            }
            const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
                if (a.size() != b.size()) return false;
                for (std::size_t k = 0; k < a.size(); ++k)
                    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
                return true;
            };
            EXPECT_TRUE(same(layer(s, "thickness").values, thickness));
            EXPECT_TRUE(same(layer(s, "fill-order").values, order));
            EXPECT_TRUE(same(layer(s, "pressure").values, pressure));
            EXPECT_TRUE(same(layer(s, "undercut-x").values, undercutX));
        }
    }
}

}  // namespace
}  // namespace velidor::host::test
