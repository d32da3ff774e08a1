/*
 * Checks the generated housing voxel by voxel and through its mesh volume, then the chord
 * thickness on a slab small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "sample_part.h"

namespace velidor::sample {
namespace {

TEST(SamplePart, HousingHasAMarginSurfaceLayerAndAClosedOutwardMesh) {
    const SamplePart p = makeHousing(40, 32, 24, 0.5);
    // Strides of the linear id x + nx * y + nxy * z; they repeat the grid size requested above and
    // must change with it.
    const std::size_t nx = 40, nxy = 40 * 32;
    long part = 0;
    for (int z = 0; z < p.gridZ; ++z)
        for (int y = 0; y < p.gridY; ++y)
            for (int x = 0; x < p.gridX; ++x) {
                const unsigned char b = p.voxels[x + nx * y + nxy * z];
                const bool margin = x < 2 || y < 2 || z < 2 || x >= p.gridX - 2 || y >= p.gridY - 2 || z >= p.gridZ - 2;
                if (margin) {
                    EXPECT_EQ(b, kOutside);
                }
                ASSERT_TRUE(b == kOutside || b == kSurface || b == kInterior);
                if (b == kInterior) {
                    // Interior voxels have all six face neighbours in the part.
                    const std::size_t i = x + nx * y + nxy * z;
                    // The steps reach the x, y and z neighbours. The empty two-voxel margin keeps
                    // i - step and i + step inside the array.
                    for (std::size_t step : {std::size_t{1}, nx, nxy}) {
                        EXPECT_NE(p.voxels[i - step], kOutside);
                        EXPECT_NE(p.voxels[i + step], kOutside);
                    }
                }
                if (b != kOutside) {
                    ++part;
                    EXPECT_GT(p.thickness[x + nx * y + nxy * z], 0.0f);
                }
            }
    EXPECT_EQ(part, p.partVoxelCount);

    // The divergence theorem: a closed, outward-wound surface encloses the part's volume.
    double volume6 = 0.0;
    // Each term is the triple product a . (b x c), six times the signed volume of the tetrahedron
    // from the origin to the triangle. Inward winding would turn the sum negative.
    for (int t = 0; t < p.triangleCount(); ++t) {
        const double* a = &p.vertexCoords[3 * p.triangleVertexIds[3 * t]];
        const double* b = &p.vertexCoords[3 * p.triangleVertexIds[3 * t + 1]];
        const double* c = &p.vertexCoords[3 * p.triangleVertexIds[3 * t + 2]];
        volume6 += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    // A voxel of edge 0.5 has volume 0.125.
    EXPECT_NEAR(volume6 / 6.0, part * 0.125, 1e-6 * part);
}

TEST(SamplePart, ChordThicknessIsTheShortestAxisRun) {
    // A 5 x 3 x 1 slab inside a 7 x 5 x 3 grid: the z chord (1 voxel) is the shortest everywhere.
    std::vector<unsigned char> voxels(7 * 5 * 3, kOutside);
    // The offset 35 = 7 * 5 selects the layer z = 1.
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 5; ++x) voxels[x + 7 * y + 35] = kInterior;
    // With voxel size 2 the runs measure 10, 6 and 2 along x, y and z, so 2 is expected.
    const std::vector<float> t = chordThickness(voxels, 7, 5, 3, 2.0);
    EXPECT_EQ(t[1 + 7 + 35], 2.0f);
    EXPECT_EQ(t[0], 0.0f);
}

}  // namespace
}  // namespace velidor::sample
