#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "grid/scan_line_fill.h"
#include "grid/voxelize.h"
#include "part_fixtures.h"
#include "read/mesh_topology.h"

namespace velidor::host::test {
namespace {

const double kLo[3] = {1.0, 2.0, 3.0};
const double kHi[3] = {11.0, 7.0, 5.0};
const double kVolume = 100.0, kArea = 160.0;

VoxelPart voxelizeMesh(const PartMesh& mesh, double voxelSize) {
    double lo[3], hi[3];
    meshBounds(mesh, lo, hi);
    Progress quiet(true);
    const GridPlan plan = planGrid("fixture", lo, hi, voxelSize, 16e6, 1e12);
    return voxelize(mesh, plan, inspectTopology(mesh).closed(), quiet);
}

// Voxel centres inside the box: the count may miss or gain at most about half
// a voxel layer over the whole surface.
TEST(Voxelize, ClosedBoxVolumeMatchesWithinOneHalfLayer) {
    for (const double s : {0.25, 0.37, 0.5, 0.1}) {
        const VoxelPart part = voxelizeMesh(boxMesh(kLo, kHi), s);
        const double volume = part.partVoxelCount * s * s * s;
        EXPECT_NEAR(volume, kVolume, 0.5 * kArea * s) << "voxel " << s;
        EXPECT_FALSE(part.votedInside);
    }
}

TEST(Voxelize, GridKeepsEmptyMarginsAndMarksTheSurfaceLayer) {
    const VoxelPart part = voxelizeMesh(boxMesh(kLo, kHi), 0.37);
    const GridPlan& g = part.grid;
    const auto at = [&](int x, int y, int z) { return part.voxels[x + g.gridX * (y + static_cast<std::size_t>(g.gridY) * z)]; };
    int surface = 0, interior = 0;
    for (int z = 0; z < g.gridZ; ++z)
        for (int y = 0; y < g.gridY; ++y)
            for (int x = 0; x < g.gridX; ++x) {
                const unsigned char b = at(x, y, z);
                const bool nearBorder = x < kGridMargin || y < kGridMargin || z < kGridMargin ||
                                        x >= g.gridX - kGridMargin || y >= g.gridY - kGridMargin ||
                                        z >= g.gridZ - kGridMargin;
                if (nearBorder) {
                    ASSERT_EQ(b, kOutsideByte) << x << " " << y << " " << z;
                    continue;
                }
                if (b == kOutsideByte) continue;
                const bool exposed = !at(x - 1, y, z) || !at(x + 1, y, z) || !at(x, y - 1, z) || !at(x, y + 1, z) ||
                                     !at(x, y, z - 1) || !at(x, y, z + 1);
                ASSERT_EQ(b, exposed ? kSurfaceByte : kInteriorByte) << x << " " << y << " " << z;
                (exposed ? surface : interior)++;
            }
    EXPECT_GT(surface, 0);
    EXPECT_GT(interior, 0);
    // Depth of a part voxel is at most half the box's smallest side.
    for (std::size_t i = 0; i < part.depth.size(); ++i) ASSERT_LE(part.depth[i], 1.0f + 1e-4f);
}

TEST(Voxelize, InwardWoundCopyGivesTheSameVoxels) {
    PartMesh inward = boxMesh(kLo, kHi);
    reverseWinding(inward);
    const VoxelPart a = voxelizeMesh(boxMesh(kLo, kHi), 0.37);
    const VoxelPart b = voxelizeMesh(inward, 0.37);
    EXPECT_EQ(a.voxels, b.voxels);
}

// A missing triangle leaves a hole: the ray votes still find the box's volume.
TEST(Voxelize, OpenBoxIsBridgedByRayVotes) {
    for (const int missing : {1, 2}) {
        PartMesh open = boxMesh(kLo, kHi);
        open.triangles.erase(open.triangles.begin() + 12, open.triangles.begin() + 12 + 3 * missing);  // top face
        ASSERT_FALSE(inspectTopology(open).closed());
        const double s = 0.25;
        const VoxelPart part = voxelizeMesh(open, s);
        EXPECT_TRUE(part.votedInside);
        EXPECT_NEAR(part.partVoxelCount * s * s * s, kVolume, 0.5 * kArea * s) << missing << " triangles missing";
        // Depths come from the distance transform of the mask: the centre is about 1 mm deep.
        float deepest = 0.0f;
        for (const float d : part.depth) deepest = std::max(deepest, d);
        EXPECT_NEAR(deepest, 1.0f, s);
    }
}

TEST(Voxelize, SheetEnclosesNothing) {
    PartMesh sheet;
    sheet.coords = {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0};
    sheet.triangles = {0, 1, 2, 1, 3, 2};
    const VoxelPart part = voxelizeMesh(sheet, 0.5);
    EXPECT_EQ(part.partVoxelCount, 0);
}

TEST(PlanGrid, AutomaticVoxelSizeStaysWithinTheBudget) {
    for (const double budget : {1e4, 1e5, 16e6}) {
        const GridPlan plan = planGrid("p", kLo, kHi, 0.0, budget, 1e12);
        EXPECT_LE(static_cast<double>(plan.voxelCount()), budget);
        // Not far below it either: the size grows in steps of one percent.
        EXPECT_GT(static_cast<double>(plan.voxelCount()), 0.5 * budget);
        EXPECT_DOUBLE_EQ(plan.origin[0], kLo[0] - kGridMargin * plan.voxelSize);
    }
}

TEST(PlanGrid, RefusesGridsBeyondMemoryOrVoxelIds) {
    const double hi[3] = {1000.0, 1000.0, 1000.0};
    try {
        planGrid("big.stl", kLo, hi, 0.1, 16e6, 1024.0 * 1024.0 * 1024.0);
        FAIL() << "no refusal";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("exceeds the library's 32-bit voxel ids"), std::string::npos) << e.what();
    }
    try {
        planGrid("big.stl", kLo, hi, 1.0, 16e6, 1024.0 * 1024.0 * 1024.0);
        FAIL() << "no refusal";
    } catch (const InputError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("big.stl: a grid of 1003 x 1002 x 1001 voxels of 1 mm needs about", 0), 0u) << message;
        EXPECT_NE(message.find("memory budget of 1024 MB"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace velidor::host::test

namespace velidor::host::test {
namespace {

// A 12 x 12 x 2 mm plate with a 4 x 4 mm square hole through it.
TEST(Voxelize, HoleThroughThePartStaysEmpty) {
    CellShape shape(24, 24, 4, 0.5);
    shape.box(0, 0, 0, 24, 24, 4).box(8, 8, 0, 16, 16, 4, false);
    const double exact = 12.0 * 12.0 * 2.0 - 4.0 * 4.0 * 2.0;
    const double area = 2.0 * (12.0 * 12.0 - 16.0) + 4.0 * 12.0 * 2.0 + 4.0 * 4.0 * 2.0;
    const double s = 0.3;
    const VoxelPart part = voxelizeMesh(shape.mesh(), s);
    EXPECT_NEAR(part.partVoxelCount * s * s * s, exact, 0.5 * area * s);
    // The column through the hole's centre (6, 6) mm holds no part voxel.
    const GridPlan& g = part.grid;
    const int x = static_cast<int>((6.0 - g.origin[0]) / s), y = static_cast<int>((6.0 - g.origin[1]) / s);
    for (int z = 0; z < g.gridZ; ++z)
        EXPECT_EQ(part.voxels[x + g.gridX * (y + static_cast<std::size_t>(g.gridY) * z)], kOutsideByte) << z;
}

}  // namespace
}  // namespace velidor::host::test

namespace velidor::host::test {
namespace {

// Reference for the rule: the centre, moved by the tie shift towards the upper
// side of every axis, is inside exactly when a ray from it in a skew direction
// crosses the mesh an odd number of times.
bool centreInside(const PartMesh& mesh, const double p[3]) {
    const double dir[3] = {0.5773, 0.3124, 0.7541};
    int crossings = 0;
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        const double* a = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t])];
        const double* b = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 1])];
        const double* c = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 2])];
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double h[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2], dir[0] * e2[1] - dir[1] * e2[0]};
        const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
        if (std::fabs(det) < 1e-14) continue;
        const double s[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
        if (u < 0.0 || u > 1.0) continue;
        const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (dir[0] * q[0] + dir[1] * q[1] + dir[2] * q[2]) / det;
        if (v < 0.0 || u + v > 1.0) continue;
        if ((e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det > 0.0) ++crossings;
    }
    return crossings % 2 == 1;
}

struct ConcavePart {
    const char* name;
    PartMesh mesh;
};

// Concave edges along y at places that fall anywhere between voxel centres:
// an L-bracket's inner edge, a rib's two root edges, a V-groove whose root is
// narrower than two voxels over its last millimetre.
std::vector<ConcavePart> concaveParts() {
    std::vector<ConcavePart> parts;
    parts.push_back({"L-bracket", prismMesh({{0.0, 0.0}, {10.0, 0.0}, {10.0, 2.05}, {2.05, 2.05}, {2.05, 8.0}, {0.0, 8.0}},
                                            {1.0, 1.0}, 0.0, 3.0)});
    parts.push_back({"rib root", prismMesh({{0.0, 0.0}, {12.0, 0.0}, {12.0, 2.1}, {6.63, 2.1}, {6.63, 7.0}, {5.37, 7.0},
                                            {5.37, 2.1}, {0.0, 2.1}},
                                           {6.0, 1.0}, 0.0, 3.0)});
    parts.push_back({"V-groove", prismMesh({{0.0, 0.0}, {10.0, 0.0}, {10.0, 4.0}, {5.8, 4.0}, {5.03, 1.1}, {4.2, 4.0},
                                            {0.0, 4.0}},
                                           {5.0, 0.5}, 0.0, 3.0)});
    return parts;
}

TEST(Voxelize, ConcavePartsHoldExactlyTheVoxelsWhoseCentresAreInside) {
    for (const ConcavePart& c : concaveParts()) {
        ASSERT_TRUE(inspectTopology(c.mesh).closed()) << c.name;
        ASSERT_GT(inspectTopology(c.mesh).signedVolume, 0.0) << c.name;
        for (const double s : {0.1, 0.23}) {
            const VoxelPart part = voxelizeMesh(c.mesh, s);
            const GridPlan& g = part.grid;
            int wrong = 0, inside = 0;
            for (std::size_t id = 0; id < part.voxels.size(); ++id) {
                std::array<double, 3> p = g.centre(id);
                for (double& v : p) v += kTieShift * s;
                const bool expected = centreInside(c.mesh, p.data());
                inside += expected;
                wrong += expected != (part.voxels[id] != kOutsideByte);
            }
            EXPECT_EQ(wrong, 0) << c.name << " at " << s << " mm (" << inside << " centres inside)";
            EXPECT_EQ(part.partVoxelCount, inside) << c.name << " at " << s << " mm";
        }
    }
}

// The depth is the distance to the nearest face, concave corners included, and
// the closest triangle of a surface voxel is a face its centre lies next to.
TEST(Voxelize, DepthIsTheDistanceToTheNearestFace) {
    const ConcavePart l = concaveParts()[0];
    const double s = 0.23;
    const VoxelPart part = voxelizeMesh(l.mesh, s);
    const GridPlan& g = part.grid;
    int surfaceWithTriangle = 0;
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        if (part.voxels[id] == kOutsideByte) continue;
        std::array<double, 3> p = g.centre(id);
        for (double& v : p) v += kTieShift * s;
        // The L's faces: x = 0, z = 0, x = 10, the inner faces z = 2.05 (x > 2.05) and x = 2.05 (z > 2.05), z = 8, y = 0, y = 3.
        const double x = p[0], y = p[1], z = p[2];
        double d = std::min({x, z, y, 3.0 - y, 10.0 - x, 8.0 - z});
        if (x > 2.05) d = std::min(d, 2.05 - z);
        if (z > 2.05) d = std::min(d, 2.05 - x);
        if (x <= 2.05 && z <= 2.05) d = std::min(d, std::hypot(2.05 - x, 2.05 - z));  // the inner corner
        if (x > 2.05 && z > 2.05) d = -1.0;  // outside the L
        ASSERT_GE(d, 0.0) << "voxel outside the L marked as part at " << x << " " << z;
        EXPECT_NEAR(part.depth[id], d, 1e-4) << x << " " << y << " " << z;
        if (part.voxels[id] == kSurfaceByte) surfaceWithTriangle += part.nearestTriangle[id] >= 0;
    }
    EXPECT_GT(surfaceWithTriangle, 0);
}

// Distance from p to triangle (a, b, c), the plain way: the nearest of its
// plane's foot (when inside) and its three edges.
double triangleDistance(const double p[3], const double* a, const double* b, const double* c) {
    auto sub = [](const double* u, const double* v, double* w) {
        for (int k = 0; k < 3; ++k) w[k] = u[k] - v[k];
    };
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    auto segment = [&](const double* u, const double* v) {
        double uv[3], up[3];
        sub(v, u, uv);
        sub(p, u, up);
        const double t = std::clamp(dot(up, uv) / std::max(dot(uv, uv), 1e-300), 0.0, 1.0);
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = p[k] - (u[k] + t * uv[k]);
        return std::sqrt(dot(d, d));
    };
    double best = std::min({segment(a, b), segment(b, c), segment(c, a)});
    double ab[3], ac[3], ap[3];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    const double nn = dot(n, n);
    if (nn > 0.0) {
        const double h = dot(ap, n) / nn;
        double f[3], cr[3];
        for (int k = 0; k < 3; ++k) f[k] = ap[k] - h * n[k];
        // The foot is inside when it lies on the inner side of all three edges.
        bool in = true;
        const double* corners[3] = {a, b, c};
        for (int e = 0; e < 3 && in; ++e) {
            double edge[3], rel[3];
            sub(corners[(e + 1) % 3], corners[e], edge);
            double fa[3];
            for (int k = 0; k < 3; ++k) fa[k] = a[k] + f[k];
            sub(fa, corners[e], rel);
            cr[0] = edge[1] * rel[2] - edge[2] * rel[1];
            cr[1] = edge[2] * rel[0] - edge[0] * rel[2];
            cr[2] = edge[0] * rel[1] - edge[1] * rel[0];
            in = dot(cr, n) >= 0.0;
        }
        if (in) best = std::min(best, std::fabs(h) * std::sqrt(nn));
    }
    return best;
}

// The layers and rounds that carry the closest triangles inward end where every
// triangle tried one by one ends: the depth of each part voxel is its distance
// to the nearest triangle of all, and its closest triangle is that far away.
TEST(Voxelize, DepthOfEveryPartVoxelIsItsDistanceToTheNearestTriangleOfAll) {
    for (const ConcavePart& c : concaveParts())
        for (const double s : {0.1, 0.23}) {
            const VoxelPart part = voxelizeMesh(c.mesh, s);
            const GridPlan& g = part.grid;
            const PartMesh& m = c.mesh;
            int checked = 0;
            for (std::size_t id = 0; id < part.voxels.size(); ++id) {
                if (part.voxels[id] == kOutsideByte) continue;
                std::array<double, 3> p = g.centre(id);
                for (double& v : p) v += kTieShift * s;
                double nearest = std::numeric_limits<double>::infinity();
                for (int t = 0; t < m.triangleCount(); ++t)
                    nearest = std::min(nearest, triangleDistance(p.data(), &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t])],
                                                                 &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t + 1])],
                                                                 &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t + 2])]));
                ASSERT_NEAR(part.depth[id], nearest, 1e-4) << c.name << " at " << s << " mm, voxel " << id;
                const std::int32_t t = part.nearestTriangle[id];
                if (t >= 0) {
                    EXPECT_NEAR(triangleDistance(p.data(), &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t])],
                                                 &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t + 1])],
                                                 &m.coords[3 * static_cast<std::size_t>(m.triangles[3 * t + 2])]),
                                nearest, 1e-4)
                        << c.name << " at " << s << " mm, voxel " << id;
                }
                ++checked;
            }
            EXPECT_EQ(checked, part.partVoxelCount);
        }
}

}  // namespace
}  // namespace velidor::host::test
