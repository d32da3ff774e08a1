// Materials for tests, fuzzing and benchmarks of the fill solver.
#ifndef VELIDOR_TESTS_SUPPORT_MATERIALS_H
#define VELIDOR_TESTS_SUPPORT_MATERIALS_H

#include "VelidorInteractiveSolver.h"
#include "sample_part.h"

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
inline Material meltMaterial() { return sample::sampleMelt(); }

}  // namespace velidor::test

#endif
