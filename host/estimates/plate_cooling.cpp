/*
 * Evaluates the plate formula; the negated comparisons also turn NaN input into 0, and the
 * temperature order keeps the logarithm's argument above 4 / pi.
 */
#include "estimates/plate_cooling.h"

#include <cmath>

namespace velidor::host {

double plateCoolingSeconds(double wallMm, double diffusivityMm2PerS, double meltC, double mouldC, double ejectC) {
    const double pi = 3.14159265358979323846;
    if (!(wallMm > 0.0) || !(diffusivityMm2PerS > 0.0) || !(ejectC > mouldC) || !(meltC > ejectC)) return 0.0;
    return wallMm * wallMm / (pi * pi * diffusivityMm2PerS) * std::log((4.0 / pi) * (meltC - mouldC) / (ejectC - mouldC));
}

}  // namespace velidor::host
