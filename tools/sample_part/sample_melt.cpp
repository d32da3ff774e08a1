/*
 * Fills a Material with fixed melt values in millimetres, kilograms, seconds and kelvin, so 503.15
 * is 230 degrees Celsius and density 0.9e-6 equals 900 kg/m^3.
 */
#include "sample_part.h"

namespace velidor::sample {

Material sampleMelt() {
    Material m{};
    m.name = "sample PP";
    m.mouldTemperature = 313.15;
    m.meltTemperature = 503.15;
    m.freezeSearchFloor = 373.15;
    m.density = 0.9e-6;        // kg/mm^3
    m.conductivity = 0.15e-3;  // W/(mm K)
    m.specificHeat = 2000.0;   // J/(kg K)
    m.crossN = 0.25;
    m.crossTauStar = 3e4;
    m.crossD1 = 1.2e13;
    m.crossD2 = 263.0;
    m.crossA1 = 28.0;
    m.crossA2 = 51.6;
    return m;
}

}  // namespace velidor::sample
