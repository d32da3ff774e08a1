/*
 * Checks that constructing a MeshToStrip from a material fills in its times, temperatures and
 * diffusivity and writes the freeze-off line to the given stream.
 */
#include "strip/mesh_to_strip.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/materials.h"

namespace velidor {
namespace {

TEST(LoadMaterial, DerivesTheThermalConstantsAndPrintsOnce) {
    Material mat = test::meltMaterial();
    std::ostringstream out;
    MeshToStrip strip(1, 2.5, mat, out);
    EXPECT_EQ(strip.projectionAxis, 1);
    EXPECT_EQ(strip.injectionTime, 2.5);
    EXPECT_EQ(strip.remainingTime, 2.5);
    EXPECT_GE(strip.segments.capacity(), 192u);
    EXPECT_EQ(strip.meltTemperature, mat.meltTemperature);
    EXPECT_EQ(strip.mouldTemperature, mat.mouldTemperature);
    EXPECT_EQ(strip.diffusivity, mat.conductivity / (mat.specificHeat * mat.density));
    const double t = freezeOffSearch(materialModelFrom(mat), 2.0);
    EXPECT_EQ(strip.freezeOffTemperature, t);
    // Comparing the whole stream text with one formatted line also fails if the constructor prints
    // it twice or adds other output.
    std::ostringstream expected;
    printFreezeOffLine(expected, t);
    EXPECT_EQ(out.str(), expected.str());
    EXPECT_EQ(strip.materialModel.crossD3, mat.crossD3);
}

}  // namespace
}  // namespace velidor
