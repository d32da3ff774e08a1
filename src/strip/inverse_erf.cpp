#include "strip/inverse_erf.h"

namespace velidor {

namespace {

struct ErfBand {
    double lower;
    double upper;
    double perStep;  // 1 / spacing, so the position is one multiplication
    int firstIndex;
    int intervals;
};

const ErfBand kErfBands[8] = {
    {0.0, 0.6, 100.0, 0, 60},          {0.6, 0.8, 200.0, 60, 40},        {0.8, 0.9, 500.0, 100, 50},
    {0.9, 0.95, 1000.0, 150, 50},      {0.95, 0.99, 2500.0, 200, 100},   {0.99, 0.999, 10000.0, 300, 90},
    {0.999, 0.9999, 100000.0, 390, 90}, {0.9999, 0.99999, 1000000.0, 480, 90},
};

double beyondLastBand(double x) noexcept { return 3.12353629222 + (x - 0.99999) * 1e14; }

}  // namespace

double inverseErf(double x) noexcept {
    if (x < 0.0) return 1e-20;
    for (const ErfBand& band : kErfBands) {
        if (x <= band.upper) {
            const double u = (x - band.lower) * band.perStep;
            const int k = static_cast<int>(u);  // 0 <= u <= intervals (plus rounding) here
            // The last band's end point (and any rounding onto it) takes the line beyond.
            if (k >= band.intervals && band.firstIndex + band.intervals == kInverseErfTableSize - 1)
                return beyondLastBand(x);
            const double w = u - k;
            return (1.0 - w) * kInverseErfTable[band.firstIndex + k] + w * kInverseErfTable[band.firstIndex + k + 1];
        }
    }
    if (x < 1.0) return beyondLastBand(x);
    return 1e9;
}

}  // namespace velidor
