// The fill solver's material: the Cross-WLF viscosity law without pressure term
// and the freeze-off temperature derived from it.
#ifndef VELIDOR_STRIP_MATERIAL_MODEL_H
#define VELIDOR_STRIP_MATERIAL_MODEL_H

#include <ostream>

#include "VelidorInteractiveSolver.h"

namespace velidor {

struct MaterialModel {
    double crossN = 0.0;
    double crossTauStar = 0.0;
    double crossD1 = 0.0;
    double crossD2 = 0.0;
    double crossD3 = 0.0;
    double crossA1 = 0.0;
    double crossA2 = 0.0;
    double freezeSearchFloor = 0.0;
    double meltTemperature = 0.0;
    double mouldTemperature = 0.0;
    double density = 0.0;
    double conductivity = 0.0;
    double specificHeat = 0.0;

    // Inputs: shear rate (1/s), temperature (K). Output: the viscosity; the
    // exponent of the zero-shear term is clamped to [-40, 40].
    double viscosity(double shearRate, double temperature) const noexcept;
};

// Input: material record. Output: the model with the thirteen values copied.
MaterialModel materialModelFrom(const Material& material) noexcept;

// Input: model, ratio r. Output: the temperature (K) at which the viscosity at
// 10 1/s reaches r times its value at the melt temperature, by bisection between
// freezeSearchFloor and meltTemperature to 0.1 K (at most 101 halvings).
double freezeOffSearch(const MaterialModel& model, double ratio) noexcept;

// Inputs: out, temperature (K). Writes "Freez off temperature: " and the value in
// degrees Celsius in the stream's default double format, an end of line, and
// flushes. The text is formatted apart from `out` so that a host's stream flags
// or locale cannot change it.
void printFreezeOffLine(std::ostream& out, double temperatureKelvin);

}  // namespace velidor

#endif  // VELIDOR_STRIP_MATERIAL_MODEL_H
