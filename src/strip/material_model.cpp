/*
 * Fills a model from the material record, then bisects on its viscosity for the freeze-off
 * temperature. The search measures every trial against the viscosity at the melt temperature, so
 * the model must be filled first. Nothing is kept between calls, and the printer only converts and
 * formats the kelvin value it is given.
 */
#include "strip/material_model.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace velidor {

double MaterialModel::viscosity(double shearRate, double temperature) const noexcept {
    double x = -crossA1 * (temperature - crossD2) / (crossA2 + (temperature - crossD2));
    // Keeps exp finite and above zero near the pole at crossA2 + temperature = crossD2; a NaN
    // passes through.
    if (x < -40.0)
        x = -40.0;
    else if (x > 40.0)
        x = 40.0;
    const double eta0 = crossD1 * std::exp(x);
    return eta0 / (1.0 + std::pow(eta0 * shearRate / crossTauStar, 1.0 - crossN));
}

MaterialModel materialModelFrom(const Material& material) noexcept {
    MaterialModel m;
    m.crossN = material.crossN;
    m.crossTauStar = material.crossTauStar;
    m.crossD1 = material.crossD1;
    m.crossD2 = material.crossD2;
    m.crossD3 = material.crossD3;
    m.crossA1 = material.crossA1;
    m.crossA2 = material.crossA2;
    m.freezeSearchFloor = material.freezeSearchFloor;
    m.meltTemperature = material.meltTemperature;
    m.mouldTemperature = material.mouldTemperature;
    m.density = material.density;
    m.conductivity = material.conductivity;
    m.specificHeat = material.specificHeat;
    return m;
}

double freezeOffSearch(const MaterialModel& model, double ratio) noexcept {
    double lo = model.freezeSearchFloor;
    double hi = model.meltTemperature;
    const double ref = model.viscosity(10.0, hi);
    int count = 0;
    while (hi - lo > 0.1) {
        const double mid = (lo + hi) * 0.5;
        // Viscosity is taken to fall with temperature, so too high a ratio moves the search
        // warmer.
        if (model.viscosity(10.0, mid) / ref > ratio)
            lo = mid;
        else
            hi = mid;  // also for a quotient that is not a number
        ++count;
        // Ends the loop when the gap cannot shrink, as with an infinite bound; a 200 K span needs
        // just 11 halvings.
        if (count > 100) break;
    }
    return (lo + hi) * 0.5;
}

void printFreezeOffLine(std::ostream& out, double temperatureKelvin) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Six significant digits by default: 400.15 K prints as 127.
    text << "Freez off temperature: " << temperatureKelvin - 273.15 << '\n';
    // One write for the whole line, so lines of strips on other threads never interleave inside it.
    const std::string line = text.str();
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

}  // namespace velidor
