#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

#include "part_fixtures.h"
#include "read/mesh_topology.h"
#include "inspect/parting_line.h"
#include "report/png_maps.h"
#include "thickness/sphere_thickness.h"

namespace velidor::host::test {
namespace {

using Colour = std::array<unsigned char, 3>;

unsigned int voxelAt(const Results& r, double x, double y, double z) {
    const GridPlan& g = r.grid.part.grid;
    const double p[3] = {x, y, z};
    std::size_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = static_cast<std::size_t>(std::floor((p[k] - g.origin[k]) / g.voxelSize));
    return static_cast<unsigned int>(c[0] + g.gridX * (c[1] + g.gridY * c[2]));
}

// A box 2..8 x 3..6 x 1..3 mm with a made-up fill (voxels in id order), one
// weld voxel on a weld line and one gate on its top, so the maps can be checked without
// depending on the solver.
Results boxResults() {
    Results r;
    const double lo[3] = {2.0, 3.0, 1.0}, hi[3] = {8.0, 6.0, 3.0};
    r.read.mesh = boxMesh(lo, hi);
    r.read.topology = inspectTopology(r.read.mesh);
    Progress quiet(true);
    r.grid.part = voxelize(r.read.mesh, planGrid("box", lo, hi, 0.25, 16e6, 1e12), true, quiet);
    const GridPlan& g = r.grid.part.grid;
    r.thickness.values = sphereThickness(r.grid.part.voxels, r.grid.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize, 2);
    r.thickness.nominal = 2.0f;
    r.thickness.limits = {1.0f, 1.6f, 2.6f, 4.0f, 0.6f, 6.0f, 0.2f};
    r.thickness.classes.resize(7);
    for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id)
        if (r.grid.part.voxels[id] != kOutsideByte) {
            r.fill.order.push_back(static_cast<unsigned int>(id));
            r.fill.cost.push_back(static_cast<float>(r.fill.order.size()));
        }
    r.knives.threshold = 0.5;
    const unsigned int weld = voxelAt(r, 6.1, 4.6, 2.9);
    r.weld.ids = {weld};
    r.weld.scores = {1.5f};
    WeldLine line;
    line.ids = {weld};
    r.weld.lines = {line};
    const unsigned int gate = voxelAt(r, 3.1, 3.6, 2.9);
    r.fill.gateVoxels = {{gate % g.gridX, (gate / g.gridX) % g.gridY, gate / (g.gridX * g.gridY)}};
    return r;
}

Image readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return out;
}

// Pixel of the point (a, b) mm in the map's right and up coordinates.
Colour pixelAt(const Image& img, const MapFrame& f, const GridPlan& g, double right, double up) {
    const int r = static_cast<int>(std::floor((right - g.origin[f.right]) / g.voxelSize));
    const int u = static_cast<int>(std::floor((up - g.origin[f.up]) / g.voxelSize));
    return img.at(f.pixelX(r), f.pixelY(u));
}

TEST(PngMaps, DecodedMapsShowTheSilhouetteWhereTheGeometryPutsIt) {
    const Results r = boxResults();
    ScratchDir dir;
    for (int axis = 0; axis < 3; ++axis) {
        const MapFrame f = mapFrame(r.grid.part.grid, axis);
        const double lo[3] = {2.0, 3.0, 1.0}, hi[3] = {8.0, 6.0, 3.0};
        for (const auto& [name, image] : renderMaps(r, axis)) {
            writePng(dir.file(name), image);
            const Image decoded = readPng(dir.file(name));
            ASSERT_EQ(decoded.width, image.width) << name;
            ASSERT_EQ(decoded.height, image.height) << name;
            EXPECT_EQ(decoded.rgb, image.rgb) << name;
            EXPECT_GE(std::max(f.cellsRight, f.cellsUp) * f.scale, 256) << name;
            const double midRight = 0.5 * (lo[f.right] + hi[f.right]), midUp = 0.5 * (lo[f.up] + hi[f.up]);
            // Inside the silhouette, a little off the centre (the fill map's weld and gate marks sit elsewhere).
            EXPECT_NE(pixelAt(decoded, f, r.grid.part.grid, midRight - 0.3, midUp - 0.3), kBackground) << name;
            EXPECT_EQ(pixelAt(decoded, f, r.grid.part.grid, lo[f.right] - 0.3, midUp), kBackground) << name;
            EXPECT_EQ(pixelAt(decoded, f, r.grid.part.grid, midRight, hi[f.up] + 0.3), kBackground) << name;
        }
    }
}

// The 3D views drawn on two threads give the maps one thread draws.
TEST(PngMaps, MapsDrawnOnTwoThreadsEqualOneThreads) {
    const Results r = boxResults();
    for (int axis = 0; axis < 3; ++axis) {
        const auto one = renderMaps(r, axis, 1), two = renderMaps(r, axis, 2);
        ASSERT_EQ(one.size(), two.size());
        for (std::size_t k = 0; k < one.size(); ++k) {
            EXPECT_EQ(one[k].first, two[k].first);
            EXPECT_EQ(one[k].second.rgb, two[k].second.rgb) << one[k].first;
        }
    }
}

TEST(PngMaps, WeldLinesAndGatesAreDrawnOnTopOfTheFill) {
    const Results r = boxResults();
    const MapFrame f = mapFrame(r.grid.part.grid, 2);
    const auto maps = renderMaps(r, 2);
    const Image& fill = maps[1].second;
    ASSERT_EQ(maps[1].first, "fill_z.png");
    EXPECT_EQ(pixelAt(fill, f, r.grid.part.grid, 6.1, 4.6), kWeldColour);
    EXPECT_EQ(pixelAt(fill, f, r.grid.part.grid, 3.1, 3.6), kGateColour);
    // Elsewhere the fill colour map, which never uses the weld colour.
    EXPECT_NE(pixelAt(fill, f, r.grid.part.grid, 5.0, 5.0), kWeldColour);
    EXPECT_NE(pixelAt(fill, f, r.grid.part.grid, 5.0, 5.0), kBackground);
}

// Faces parallel to the pull lack draft but never show seen along it: the
// map's 3D views must show them, and on both sides of the part.
TEST(PngMaps, DraftMapShowsTheSideFacesThatLackDraftIn3D) {
    Results r = boxResults();
    for (int t = 0; t < r.read.mesh.triangleCount(); ++t) {
        const double* a = &r.read.mesh.coords[3 * r.read.mesh.triangles[3 * t]];
        const double* b = &r.read.mesh.coords[3 * r.read.mesh.triangles[3 * t + 1]];
        const double* c = &r.read.mesh.coords[3 * r.read.mesh.triangles[3 * t + 2]];
        const double nz = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (nz == 0.0) {
            r.draft.triangles[2].push_back(static_cast<unsigned int>(t));
            r.draft.measures[2].push_back(0.0f);
        }
    }
    ASSERT_EQ(r.draft.triangles[2].size(), 8u);
    const MapFrame f = mapFrame(r.grid.part.grid, 2);
    const auto maps = renderMaps(r, 2);
    ASSERT_EQ(maps[4].first, "draft_z.png");
    const Image& draft = maps[4].second;
    const int projectionRight = f.left + f.cellsRight * f.scale, projectionBottom = f.top + f.cellsUp * f.scale;
    // Low draft is drawn in reds (shaded), enough draft in greys.
    std::size_t inProjection = 0, leftView = 0, rightView = 0;
    const int middle = projectionRight + (draft.width - projectionRight) / 2;
    for (int y = f.top; y < projectionBottom; ++y)
        for (int x = 0; x < draft.width; ++x) {
            const Colour c = draft.at(x, y);
            if (!(c[0] > 60 && c[0] > 2 * c[1] && c[0] > 2 * c[2])) continue;
            if (x < projectionRight) ++inProjection;
            else if (x < middle) ++leftView;
            else ++rightView;
        }
    EXPECT_EQ(inProjection, 0u);
    EXPECT_GT(leftView, 2000u);
    EXPECT_GT(rightView, 2000u);
}

}  // namespace
// The parting line of the run's pull is drawn on the draft map along the pull,
// on the box's outline, and not on maps along another axis.
TEST(PngMaps, DraftMapAlongThePullDrawsThePartingLine) {
    Results r = boxResults();
    r.fill.pullAxis = 2;
    r.partingLine = findPartingLine(r.read.mesh, {0.0, 0.0, 1.0});
    ASSERT_EQ(r.partingLine.loops.size(), 1u);
    const GridPlan& g = r.grid.part.grid;
    for (int axis = 0; axis < 3; ++axis) {
        const MapFrame f = mapFrame(g, axis);
        const Image draft = renderMaps(r, axis)[4].second;
        std::size_t onLine = 0, offOutline = 0;
        for (int y = f.top; y < f.top + f.cellsUp * f.scale; ++y)
            for (int x = f.left; x < f.left + f.cellsRight * f.scale; ++x) {
                if (draft.at(x, y) != kPartingLine) continue;
                ++onLine;
                // The outline lies on the box's sides, 2..8 by 3..6 mm, within two pixels.
                const double right = g.origin[f.right] + (x - f.left + 0.5) / f.scale * g.voxelSize;
                const double up = g.origin[f.up] + (f.cellsUp * f.scale - (y - f.top) - 0.5) / f.scale * g.voxelSize;
                const double slack = 2.0 * g.voxelSize / f.scale;
                const bool side = std::fabs(right - 2.0) < slack || std::fabs(right - 8.0) < slack ||
                                  std::fabs(up - 3.0) < slack || std::fabs(up - 6.0) < slack;
                offOutline += !side;
            }
        if (axis == 2) {
            EXPECT_GT(onLine, 100u);
            EXPECT_EQ(offOutline, 0u);
        } else {
            EXPECT_EQ(onLine, 0u) << "axis " << axis;
        }
    }
}

}  // namespace velidor::host::test
