#include <gtest/gtest.h>

#include <cmath>

#include "grid/voxelize.h"
#include "part_fixtures.h"
#include "read/mesh_topology.h"
#include "thickness/sphere_thickness.h"

namespace velidor::host::test {
namespace {

using Measured = MeasuredPart;

Measured measure(const PartMesh& mesh, double voxelSize, int threads = 3) {
    Measured m = voxelizeFixture(mesh, voxelSize);
    const GridPlan& g = m.part.grid;
    m.thickness = sphereThickness(m.part.voxels, m.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize, threads);
    return m;
}

// A 20 x 20 mm plate 3 mm thick with a rib 1 mm thick and 6 mm high along y
// in its middle (x 9.5 to 10.5 mm).
PartMesh plateWithRib() {
    CellShape shape(40, 40, 18, 0.5);
    shape.box(0, 0, 0, 40, 40, 6).box(19, 0, 6, 21, 40, 18);
    return shape.mesh();
}

TEST(SphereThickness, PlateAndRibReadTheirThicknessWithinOneVoxel) {
    for (const double s : {0.25, 0.2, 0.3}) {
        const Measured m = measure(plateWithRib(), s);
        // Plate interior, away from the rib and the rims, through its whole depth.
        for (const double z : {0.5, 1.5, 2.5})
            for (const double x : {3.0, 5.0, 15.0})
                EXPECT_NEAR(m.at(x, 10.0, z), 3.0, s) << "plate at x " << x << " z " << z << ", voxel " << s;
        // Rib, away from its root and its top.
        for (const double z : {5.5, 6.5, 7.5})
            EXPECT_NEAR(m.at(10.0, 10.0, z), 1.0, s) << "rib at z " << z << ", voxel " << s;
    }
}

// Balls reach across voxels: the thickness of a voxel near the surface is the
// wall's, not its own depth's.
TEST(SphereThickness, SurfaceVoxelsOfAWallCarryTheWallThickness) {
    const double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {20.0, 20.0, 2.0};
    const Measured m = measure(boxMesh(lo, hi), 0.25);
    EXPECT_NEAR(m.at(10.0, 10.0, 0.1), 2.0, 0.25);
    EXPECT_NEAR(m.at(10.0, 10.0, 1.9), 2.0, 0.25);
}

TEST(SphereThickness, WorkerCountDoesNotChangeTheResult) {
    const Measured one = measure(plateWithRib(), 0.3, 1);
    const Measured many = measure(plateWithRib(), 0.3, 7);
    EXPECT_EQ(one.thickness, many.thickness);
}

}  // namespace
}  // namespace velidor::host::test
