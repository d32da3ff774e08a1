#include "strip/material_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "fixtures/strip_fixture.h"

namespace velidor {
namespace {

MaterialModel zeroShearModel() {
    MaterialModel m = materialModelFrom(test::meltMaterial());
    return m;
}

TEST(Viscosity, ClampsTheExponentOfTheZeroShearTerm) {
    const MaterialModel m = zeroShearModel();
    const double pole = m.crossD2 - m.crossA2;
    struct Case {
        double temperature;
        double expectedEta0;
    };
    const Case cases[] = {
        {pole + 1e-3, m.crossD1 * std::exp(40.0)},  // exponent far above 40 just above the pole
        {pole - 1e-3, m.crossD1 * std::exp(-40.0)}, // far below -40 just below it
        {m.crossD2, m.crossD1},                     // exponent 0
    };
    for (const Case& c : cases) {
        // At zero shear the Cross term vanishes (1 - n > 0), leaving eta0.
        EXPECT_EQ(m.viscosity(0.0, c.temperature), c.expectedEta0) << c.temperature;
    }
    const double T = 503.15;
    const double x = -m.crossA1 * (T - m.crossD2) / (m.crossA2 + (T - m.crossD2));
    const double eta0 = m.crossD1 * std::exp(x);
    EXPECT_EQ(m.viscosity(10.0, T), eta0 / (1.0 + std::pow(eta0 * 10.0 / m.crossTauStar, 1.0 - m.crossN)));
}

TEST(FreezeOffSearch, FindsTheTemperatureOfDoubleViscosity) {
    const MaterialModel m = zeroShearModel();
    const double t = freezeOffSearch(m, 2.0);
    EXPECT_GT(t, m.freezeSearchFloor);
    EXPECT_LT(t, m.meltTemperature);
    const double ref = m.viscosity(10.0, m.meltTemperature);
    EXPECT_GT(m.viscosity(10.0, t - 0.1) / ref, 2.0);
    EXPECT_LT(m.viscosity(10.0, t + 0.1) / ref, 2.0);
}

TEST(FreezeOffSearch, EdgeBracketsAndTheStepLimit) {
    struct Case {
        const char* name;
        double floor, melt, d1;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"floor within 0.1 K: no step", 480.0, 480.06, 1.2e13, 480.03},
        {"floor above melt: no step", 500.0, 480.0, 1.2e13, 490.0},
        // A NaN viscosity moves hi every time: 2^110 halves 101 times to 2^9.
        {"at most 101 halvings", 0.0, std::ldexp(1.0, 110), nan, 256.0},
    };
    for (const Case& c : cases) {
        MaterialModel m = zeroShearModel();
        m.freezeSearchFloor = c.floor;
        m.meltTemperature = c.melt;
        m.crossD1 = c.d1;
        EXPECT_EQ(freezeOffSearch(m, 2.0), c.expected) << c.name;
    }
    // A viscosity that never doubles between the brackets: the search ends just above the floor.
    MaterialModel flat = zeroShearModel();
    flat.crossA1 = 0.0;
    flat.freezeSearchFloor = 400.0;
    const double t = freezeOffSearch(flat, 2.0);
    EXPECT_GT(t, 400.0);
    EXPECT_LT(t, 400.1);
}

TEST(FreezeOffSearch, QuotientOfExactlyTwoMovesTheUpperBracket) {
    // n = 1 leaves eta0 / 2; with D2 at the melt temperature the reference is
    // 1 / 2, and at the first midpoint 400 K the exponent is 100 * A1 / 1, which
    // this A1 makes exactly ln 2: a quotient of exactly 2, not above the ratio.
    MaterialModel m{};
    m.crossN = 1.0;
    m.crossTauStar = 1.0;
    m.crossD1 = 1.0;
    m.crossD2 = 500.0;
    m.crossA1 = 0x1.c642ccb7dbaccp-8;
    m.crossA2 = 101.0;
    m.freezeSearchFloor = 300.0;
    m.meltTemperature = 500.0;
    const double quotient = m.viscosity(10.0, 400.0) / m.viscosity(10.0, 500.0);
    if (quotient != 2.0) GTEST_SKIP() << "this exp does not round exp(ln 2) to 2: no tie";
    // Below 400 K every quotient stays under 2, so the upper bracket falls to
    // 300 + 100 / 1024 after ten more halvings.
    EXPECT_EQ(freezeOffSearch(m, 2.0), 300.0 + 100.0 / 2048.0);
}

TEST(FreezeOffLine, PrintsTheDefaultFormatInCelsiusWhateverTheStreamState) {
    struct Case {
        double kelvin;
        const char* line;
    };
    const Case cases[] = {
        {500.0, "Freez off temperature: 226.85\n"},
        {273.15 + 1234.56789, "Freez off temperature: 1234.57\n"},
        {273.15 + 1e7, "Freez off temperature: 1e+07\n"},
        {273.15, "Freez off temperature: 0\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << std::fixed;
        out.precision(2);
        printFreezeOffLine(out, c.kelvin);
        EXPECT_EQ(out.str(), c.line);
    }
}

}  // namespace
}  // namespace velidor
