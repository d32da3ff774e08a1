/*
 * Lists each resin as a block with its thermal data, its viscosity coefficients and its source.
 * Nearly all figures are printed as stored; the viscosity and the freeze-off temperature are
 * worked out while printing.
 */
#include "report/materials_report.h"

#include <cstdio>
#include <string>

namespace velidor::host {

namespace {

// Takes at most six values and ignores those a pattern does not use, so longer lines are joined
// from several calls.
std::string text(const char* pattern, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                 double f = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d, e, f);
    return buffer;
}

}  // namespace

void printMaterials(std::ostream& out, const std::vector<Resin>& resins) {
    for (const Resin& r : resins) {
        out << r.name << ": " << r.description << "\n";
        out << text("  melt %.0f C, mould %.0f C, ejection %.0f C; melt %.0f kg/m^3, solid %.0f kg/m^3; ", r.meltC,
                    r.mouldC, r.ejectC, r.density, r.solidDensity)
            << text("k %.3g W/(m K), cp %.0f J/(kg K)\n", r.conductivity, r.specificHeat);
        // Temperatures are stored in Celsius but crossViscosity is given kelvin: a melt at 230 C
        // is passed as 503.15.
        out << text("  Cross-WLF n %.4g, tau* %.4g Pa, D1 %.4g Pa s, D2 %.2f K, ", r.n, r.tauStar, r.d1, r.d2)
            << text("A1 %.4g, A2 %.4g K; ", r.a1, r.a2)
            << text("%.0f Pa s at 1000 1/s, freeze-off %.1f C\n", crossViscosity(r, 1000.0, r.meltC + 273.15),
                    freezeOffCelsius(r));
        out << "  source: " << r.source << "\n";
    }
}

}  // namespace velidor::host
