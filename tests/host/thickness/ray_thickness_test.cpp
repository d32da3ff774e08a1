#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

TEST(RayThickness, WorkerCountDoesNotChangeTheResult) {
    CellShape shape(20, 20, 12, 1.0);
    shape.box(0, 0, 0, 20, 20, 3).box(9, 0, 3, 11, 20, 12).box(3, 3, 0, 6, 6, 3, false);
    const Measured one = measure(shape.mesh(), 0.3, 1);
    const Measured many = measure(shape.mesh(), 0.3, 7);
    EXPECT_EQ(one.thickness, many.thickness);
}

}  // namespace
}  // namespace velidor::host::test
