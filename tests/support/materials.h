// Materials for tests, fuzzing and benchmarks of the fill solver.
#ifndef VELIDOR_TESTS_SUPPORT_MATERIALS_H
#define VELIDOR_TESTS_SUPPORT_MATERIALS_H

#include "VelidorInteractiveSolver.h"

namespace velidor::test {

// A material whose freeze-off temperature (the mean of 300 and 300.05 K, no
// bisection step) lies below its mould temperature of 400 K: the frozen skin is
// 0 and every open channel equals the wall thickness.
inline Material noSkinMaterial() {
    Material m{};
    m.mouldTemperature = 400.0;
    m.meltTemperature = 300.05;
    m.freezeSearchFloor = 300.0;
    m.density = 1.0;
    m.conductivity = 1.0;
    m.specificHeat = 1.0;
    m.crossN = 0.3;
    m.crossTauStar = 1e5;
    m.crossD1 = 1e12;
    m.crossD2 = 263.0;
    m.crossA1 = 28.0;
    m.crossA2 = 51.6;
    return m;
}

// A polypropylene-like material in millimetres and seconds.
inline Material meltMaterial() {
    Material m{};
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

}  // namespace velidor::test

#endif
