#include "fill/materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace velidor::host {

// Representative values for generic unfilled injection grades. The model form
// is the seven-coefficient Cross-WLF law with D3 = 0 (atmospheric pressure).
// Melt and mould temperatures are mid-range processing settings and the
// thermal data typical melt values as tabulated in the usual handbooks (e.g.
// J. E. Mark (ed.), "Physical Properties of Polymers Handbook", 2nd ed.,
// Springer 2007). The Cross-WLF coefficients are of the
// magnitude published for typical grades, not one grade's fit: use the
// resin supplier's data for a real part. Ejection temperatures and solid
// densities are the typical datasheet values of unfilled general-purpose
// grades.
const std::vector<Resin>& resinTable() {
    static const std::vector<Resin> table = {
        // name   melt  mould  rho    k      cp      n      tau*    D1       D2      A1    A2   eject  solid
        {"PP", 230.0, 40.0, 735.0, 0.17, 2740.0, 0.2751, 2.74e4, 1.37e15, 263.15, 32.6, 51.6, 90.0, 905.0},
        {"ABS", 240.0, 60.0, 950.0, 0.18, 2200.0, 0.2785, 3.09e4, 5.52e11, 373.15, 27.5, 51.6, 85.0, 1050.0},
        {"PC", 300.0, 90.0, 1050.0, 0.19, 1900.0, 0.1700, 6.60e5, 3.51e11, 417.15, 28.6, 51.6, 125.0, 1200.0},
        {"PA66", 290.0, 80.0, 970.0, 0.21, 2900.0, 0.3480, 1.60e5, 4.19e15, 323.15, 42.5, 51.6, 150.0, 1140.0},
        {"POM", 205.0, 90.0, 1160.0, 0.16, 2300.0, 0.2400, 2.33e5, 1.27e14, 223.15, 29.2, 51.6, 130.0, 1410.0},
        {"HDPE", 220.0, 40.0, 760.0, 0.25, 2800.0, 0.3240, 5.55e4, 1.85e16, 153.15, 31.4, 51.6, 90.0, 955.0},
    };
    return table;
}

const Resin* findResin(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const Resin& resin : resinTable())
        if (upper == resin.name) return &resin;
    return nullptr;
}

double diffusivityMm2PerS(const Resin& resin) {
    return resin.conductivity / (resin.density * resin.specificHeat) * 1e6;
}

Material toMaterial(const Resin& resin) {
    Material m{};
    m.name = resin.name;
    m.mouldTemperature = resin.mouldC + 273.15;
    m.meltTemperature = resin.meltC + 273.15;
    // The freeze-off search runs down to the mould wall.
    m.freezeSearchFloor = m.mouldTemperature;
    m.density = resin.density * 1e-9;            // kg/mm^3
    m.conductivity = resin.conductivity * 1e-3;  // W/(mm K)
    m.specificHeat = resin.specificHeat;
    m.crossN = resin.n;
    m.crossTauStar = resin.tauStar;
    m.crossD1 = resin.d1;
    m.crossD2 = resin.d2;
    m.crossD3 = 0.0;
    m.crossA1 = resin.a1;
    m.crossA2 = resin.a2;
    return m;
}

namespace {

double viscosity(const Resin& r, double shearRate, double temperature) {
    double x = -r.a1 * (temperature - r.d2) / (r.a2 + (temperature - r.d2));
    x = std::min(40.0, std::max(-40.0, x));
    const double eta0 = r.d1 * std::exp(x);
    return eta0 / (1.0 + std::pow(eta0 * shearRate / r.tauStar, 1.0 - r.n));
}

}  // namespace

double freezeOffCelsius(const Resin& resin) {
    double lo = resin.mouldC + 273.15, hi = resin.meltC + 273.15;
    const double reference = viscosity(resin, 10.0, hi);
    for (int count = 0; hi - lo > 0.1 && count <= 100; ++count) {
        const double mid = (lo + hi) * 0.5;
        if (viscosity(resin, 10.0, mid) / reference > 2.0) lo = mid;
        else hi = mid;
    }
    return (lo + hi) * 0.5 - 273.15;
}

std::string unknownMaterialMessage(const std::string& name) {
    return "unknown material '" + name + "' (known: PP, ABS, PC, PA66, POM, HDPE)";
}

}  // namespace velidor::host
