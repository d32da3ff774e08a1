#include "strip/inverse_erf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velidor {
namespace {

// Sample point i of the table as a whole numerator over 1e6.
long samplePoint(int i) {
    struct Band {
        long first, spacing;
        int firstIndex, intervals;
    };
    const Band bands[8] = {{0, 10000, 0, 60},         {600000, 5000, 60, 40},  {800000, 2000, 100, 50},
                           {900000, 1000, 150, 50},   {950000, 400, 200, 100}, {990000, 100, 300, 90},
                           {999000, 10, 390, 90},     {999900, 1, 480, 90}};
    for (const Band& b : bands)
        if (i <= b.firstIndex + b.intervals) return b.first + b.spacing * (i - b.firstIndex);
    return -1;
}

bool isFixedEntry(int i) { return i == 0 || i == 1 || i == 60 || i == 300 || i == 570; }

// One Newton correction in long double, on (1 - x) - erfc(y) near 1, is the
// table entry's error to second order.
TEST(InverseErfTable, MatchesTheInverseErrorFunctionToDoublePrecision) {
    const long double twoOverRootPi = 1.1283791670955125738961589031215452L;
    for (int i = 1; i < kInverseErfTableSize; ++i) {
        if (isFixedEntry(i)) continue;
        const long n = samplePoint(i);
        const long double x = n / 1.0e6L, oneMinusX = (1000000L - n) / 1.0e6L;
        const long double y = kInverseErfTable[i];
        const long double residual = x < 0.5L ? std::erf(y) - x : oneMinusX - std::erfc(y);
        const long double correction = residual / (twoOverRootPi * std::exp(-y * y));
        EXPECT_LT(std::fabs(correction / y), 1e-15L) << "entry " << i << " at x = " << static_cast<double>(x);
    }
}

TEST(InverseErfTable, HoldsTheFixedEntriesAsGiven) {
    EXPECT_EQ(kInverseErfTable[0], 0.0);
    EXPECT_EQ(kInverseErfTable[1], 0.00886271237);
    EXPECT_EQ(kInverseErfTable[60], 0.59514086549);
    EXPECT_EQ(kInverseErfTable[300], 1.82143899578);
    EXPECT_EQ(kInverseErfTable[570], 3.12353629222);
}

TEST(InverseErf, LooksUpBandsAndHandlesTheEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {0.0, 0.0},
        {0.6, 0.59514086549},
        {-0.25, 1e-20},
        {1.0, 1e9},
        {7.0, 1e9},
        {nan, 1e9},
        {0.99999, 3.12353629222},                                   // last band's end takes the line beyond
        {0.999995, 3.12353629222 + (0.999995 - 0.99999) * 1e14},    // the steep line beyond 0.99999
        {0.005, 0.5 * kInverseErfTable[0] + 0.5 * kInverseErfTable[1]},  // midway in band 1
        {0.5, kInverseErfTable[50]},
    };
    for (const Case& c : cases) EXPECT_EQ(inverseErf(c.x), c.expected) << "x = " << c.x;
    // (0.99 - 0.95) * 2500 rounds just below 100: band 5 interpolates onto entry 300.
    EXPECT_NEAR(inverseErf(0.99), 1.82143899578, 1e-12);
}

TEST(InverseErf, InterpolatesLinearlyWithinABand) {
    // 0.9001 lies a tenth of the way from entry 150 (0.9) to entry 151 (0.901).
    const double u = (0.9001 - 0.9) * 1000.0;
    EXPECT_EQ(inverseErf(0.9001), (1.0 - u) * kInverseErfTable[150] + u * kInverseErfTable[151]);
    EXPECT_NEAR(inverseErf(0.9001), 1.1636, 1e-3);
    // The lookup rises across all bands.
    double last = -1.0;
    for (double x = 0.0; x < 0.99999; x += 0.00037) {
        const double v = inverseErf(x);
        EXPECT_GE(v, last) << x;
        last = v;
    }
}

}  // namespace
}  // namespace velidor
