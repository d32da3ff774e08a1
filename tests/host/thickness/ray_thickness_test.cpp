#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/voxelize.h"
#include "part_fixtures.h"
#include "read/mesh_topology.h"
#include "thickness/ray_thickness.h"

namespace velidor::host::test {
namespace {

using Measured = MeasuredPart;

Measured measure(const PartMesh& mesh, double voxelSize, int threads = 3) {
    Measured m = voxelizeFixture(mesh, voxelSize);
    const GridPlan& g = m.part.grid;
    m.thickness = rayThickness(m.part.voxels, m.part.depth, m.part.nearestTriangle, mesh, g.gridX, g.gridY, g.gridZ, g.voxelSize, threads);
    return m;
}

PartMesh box(double x, double y, double z) {
    const double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {x, y, z};
    return boxMesh(lo, hi);
}

// A solid block is one thick wall, at its edges and corners too.
TEST(RayThickness, SolidBlockReadsItsSizeEverywhere) {
    for (const double s : {0.5, 0.37}) {
        const Measured m = measure(box(20, 20, 20), s);
        for (const double c : {0.1, 0.3, 10.0, 19.9})
            EXPECT_NEAR(m.at(c, 10.0, 10.0), 20.0, 2 * s) << "at x " << c << ", voxel " << s;
        EXPECT_NEAR(m.at(0.1, 0.1, 10.0), 20.0, 2 * s) << "edge, voxel " << s;
        EXPECT_NEAR(m.at(19.9, 19.9, 19.9), 20.0, 0.2 * 20.0) << "corner, voxel " << s;
        EXPECT_LT(m.shareBelow(16.0f), 0.005) << "voxel " << s;
    }
}

TEST(RayThickness, PlateAndRibReadTheirThicknessWithinOneVoxel) {
    CellShape shape(40, 40, 18, 0.5);
    shape.box(0, 0, 0, 40, 40, 6).box(19, 0, 6, 21, 40, 18);  // a 3 mm plate, a rib 1 mm wide and 6 mm high
    for (const double s : {0.25, 0.2, 0.3}) {
        const Measured m = measure(shape.mesh(), s);
        for (const double z : {0.1, 1.5, 2.9})
            for (const double x : {0.2, 5.0, 15.0})
                EXPECT_NEAR(m.at(x, 10.0, z), 3.0, s) << "plate at x " << x << " z " << z << ", voxel " << s;
        for (const double z : {4.5, 6.5, 8.9})
            for (const double x : {9.65, 10.0, 10.35})
                EXPECT_NEAR(m.at(x, 10.0, z), 1.0, s) << "rib at x " << x << " z " << z << ", voxel " << s;
        // Under the rib the plate thickens a little at the root, not by the rib's height.
        EXPECT_LT(m.at(10.0, 10.0, 0.1), 4.0) << "under the rib, voxel " << s;
    }
}

TEST(RayThickness, SolidCylinderReadsItsDiameter) {
    const Measured m = measure(cylinderMesh(7.0, 30.0, 96), 0.4);
    for (const double r : {0.0, 3.0, 6.8})
        for (const double z : {0.2, 15.0, 29.8})
            EXPECT_NEAR(m.at(r, 0.0, z), 14.0, 1.0) << "radius " << r << " height " << z;
}

// A rib 2 mm wide on a 3 mm plate, standing up or hanging down (then the
// junction is met only by rays from the plate's top face, whose voxels have
// their one empty neighbour along +z).
TEST(RayThickness, RibJunctionReadsItsDeepestBallFromTheFaceOppositeTheRib) {
    const double ball = 3.0 + 2.0 * 2.0 / (4.0 * 3.0);  // between the far face and the root's corners
    for (const bool down : {false, true}) {
        CellShape shape(40, 40, 18, 0.5);
        if (down) {
            shape.box(0, 0, 12, 40, 40, 18).box(18, 0, 0, 22, 40, 12);
        } else {
            shape.box(0, 0, 0, 40, 40, 6).box(18, 0, 6, 22, 40, 18);
        }
        const double plateFar = down ? 9.0 : 0.0, plateNear = down ? 6.0 : 3.0, toRib = down ? -1.0 : 1.0;
        for (const double s : {0.25, 0.3}) {
            SCOPED_TRACE(::testing::Message() << (down ? "rib down" : "rib up") << ", voxel " << s);
            const Measured m = measure(shape.mesh(), s);
            EXPECT_NEAR(m.at(10.0, 10.0, plateFar + toRib * 0.1), ball, 0.6 * s) << "face opposite the rib";
            EXPECT_NEAR(m.at(3.0, 10.0, plateFar + toRib * 0.1), 3.0, s) << "plate beside the rib";
            EXPECT_NEAR(m.at(10.0, 10.0, plateNear + toRib * 4.0), 2.0, s) << "rib";
        }
    }
}

// No triangle to say where inward is, and a sheet of one voxel has no depth
// gradient either: it reads as one voxel thin.
TEST(RayThickness, SheetOfOneVoxelWithoutAnInwardDirectionReadsOneVoxel) {
    for (const double s : {0.25, 0.3}) {
        CellShape shape(20, 20, 1, s);
        shape.box(0, 0, 0, 20, 20, 1);
        const PartMesh mesh = shape.mesh();
        Measured m = voxelizeFixture(mesh, s);
        const GridPlan& g = m.part.grid;
        m.thickness = rayThickness(m.part.voxels, m.part.depth, {}, mesh, g.gridX, g.gridY, g.gridZ, g.voxelSize, 2);
        for (const double x : {0.5 * s, 2.5 * s, 10.0 * s}) EXPECT_NEAR(m.at(x, 10.0 * s, 0.5 * s), s, 0.1 * s) << s;
    }
}

// Without triangles the depth field's gradient points inward: a plate reads
// its thickness whichever axis it lies across.
TEST(RayThickness, DepthGradientGivesTheInwardDirectionAlongEachAxis) {
    for (int axis = 0; axis < 3; ++axis) {
        int n[3] = {30, 30, 30};
        n[axis] = 6;  // 3 mm
        CellShape shape(n[0], n[1], n[2], 0.5);
        shape.box(0, 0, 0, n[0], n[1], n[2]);
        const PartMesh mesh = shape.mesh();
        for (const double s : {0.25, 0.3}) {
            Measured m = voxelizeFixture(mesh, s);
            const GridPlan& g = m.part.grid;
            m.thickness = rayThickness(m.part.voxels, m.part.depth, {}, mesh, g.gridX, g.gridY, g.gridZ, g.voxelSize, 2);
            double p[3] = {7.0, 7.0, 7.0};
            for (const double c : {0.1, 1.5, 2.9}) {
                p[axis] = c;
                EXPECT_NEAR(m.at(p[0], p[1], p[2]), 3.0, s) << "axis " << axis << " at " << c << ", voxel " << s;
            }
            EXPECT_EQ(m.shareBelow(2.5f), 0.0) << "axis " << axis << ", voxel " << s;
        }
    }
}

// A ray that runs level for one step and then climbs or falls on has not met
// a face: it goes on and crosses its wall. A slab ten voxels thick whose depth
// field levels off for a step on either side of its peak reads ten voxels from
// both faces.
TEST(RayThickness, OneLevelStepDoesNotStopARay) {
    const float depthByLayer[] = {0.5f, 1.5f, 2.5f, 3.1f, 3.4f, 4.0f, 3.7f, 2.7f, 1.7f, 0.5f};  // voxel edges, z = 1 to 10
    for (const double s : {0.25, 0.3}) {
        const int gx = 12, gy = 12, gz = 12;
        std::vector<unsigned char> voxels(static_cast<std::size_t>(gx) * gy * gz, kOutsideByte);
        std::vector<float> depth(voxels.size(), 0.0f);
        for (int z = 1; z <= 10; ++z)
            for (int y = 1; y + 1 < gy; ++y)
                for (int x = 1; x + 1 < gx; ++x) {
                    const std::size_t id = x + gx * (y + static_cast<std::size_t>(gy) * z);
                    voxels[id] = kInteriorByte;
                    depth[id] = depthByLayer[z - 1] * static_cast<float>(s);
                }
        const std::vector<float> t = rayThickness(voxels, depth, {}, PartMesh{}, gx, gy, gz, s, 2);
        for (const int column : {5, 6})
            for (int z = 1; z <= 10; ++z)
                EXPECT_NEAR(t[column + gx * (column + static_cast<std::size_t>(gy) * z)], 10.0 * s, 1e-5)
                    << "z " << z << ", voxel " << s;
    }
}

TEST(RayThickness, WorkerCountDoesNotChangeTheResult) {
    CellShape shape(20, 20, 12, 1.0);
    shape.box(0, 0, 0, 20, 20, 3).box(9, 0, 3, 11, 20, 12).box(3, 3, 0, 6, 6, 3, false);
    const Measured one = measure(shape.mesh(), 0.3, 1);
    const Measured many = measure(shape.mesh(), 0.3, 7);
    EXPECT_EQ(one.thickness, many.thickness);
}

}  // namespace
}  // namespace velidor::host::test
