#include "fill/materials.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/input_error.h"
#include "fill/material_file.h"

namespace velidor::host {

namespace {

// Where the values come from (the README's materials section says more).
// Thermal data of the melts and solid densities: J. E. Mark (ed.), "Physical
// Properties of Polymers Handbook", 2nd ed., Springer 2007, and typical
// datasheet values of general-purpose injection grades; processing
// temperatures: the middle of the datasheets' recommended windows. The
// Cross-WLF coefficients are of the magnitude published for generic grades
// (A2 = 51.6 K, D2 at the glass transition of amorphous resins), with D1 set so
// that the melt has its family's typical viscosity at 1000 1/s and the melt
// temperature: not one grade's fit, so use the supplier's data for a real part.
const char* const kUnfilled = "Mark, Physical Properties of Polymers Handbook (2007), thermal data; "
                              "typical datasheet processing window and density; generic Cross-WLF";
// Glass-filled grades: the base resin with E-glass (2540 kg/m^3, 840 J/(kg K))
// mixed by mass, densities by volume; conductivity and viscosity raised to the
// typical datasheet values of the filled grade.
const char* const kFilled = "base resin's data with E-glass by the rule of mixtures (Mark 2007; "
                            "glass 2540 kg/m^3, 840 J/(kg K)); typical filled-grade datasheet viscosity";

}  // namespace

const std::vector<Resin>& resinTable() {
    static const std::vector<Resin> table = {
        // name   melt  mould  rho    k      cp      n      tau*    D1       D2      A1    A2   eject  solid
        {"PP", 230.0, 40.0, 735.0, 0.17, 2740.0, 0.2751, 2.74e4, 1.37e15, 263.15, 32.6, 51.6, 90.0, 905.0,
         "polypropylene homopolymer, unfilled", kUnfilled},
        {"ABS", 240.0, 60.0, 950.0, 0.18, 2200.0, 0.2785, 3.09e4, 5.52e11, 373.15, 27.5, 51.6, 85.0, 1050.0,
         "acrylonitrile butadiene styrene, unfilled", kUnfilled},
        {"PC", 300.0, 90.0, 1050.0, 0.19, 1900.0, 0.1700, 6.60e5, 3.51e11, 417.15, 28.6, 51.6, 125.0, 1200.0,
         "polycarbonate, unfilled", kUnfilled},
        {"PA66", 290.0, 80.0, 970.0, 0.21, 2900.0, 0.3480, 1.60e5, 5.35e17, 323.15, 42.5, 51.6, 150.0, 1140.0,
         "polyamide 66, unfilled, dry", kUnfilled},
        {"POM", 205.0, 90.0, 1160.0, 0.16, 2300.0, 0.2400, 2.33e5, 1.27e14, 223.15, 29.2, 51.6, 130.0, 1410.0,
         "polyoxymethylene copolymer, unfilled", kUnfilled},
        {"HDPE", 220.0, 40.0, 760.0, 0.25, 2800.0, 0.3240, 5.55e4, 1.85e16, 153.15, 31.4, 51.6, 90.0, 955.0,
         "high-density polyethylene, unfilled", kUnfilled},
        {"LDPE", 220.0, 30.0, 760.0, 0.24, 2700.0, 0.3000, 3.00e4, 5.12e15, 153.15, 32.0, 51.6, 70.0, 920.0,
         "low-density polyethylene, unfilled", kUnfilled},
        {"PS", 230.0, 40.0, 950.0, 0.16, 2000.0, 0.2500, 3.00e4, 4.82e11, 373.15, 25.0, 51.6, 80.0, 1050.0,
         "general-purpose polystyrene, unfilled", kUnfilled},
        {"SAN", 240.0, 60.0, 990.0, 0.17, 2000.0, 0.2700, 6.00e4, 8.43e11, 379.15, 26.5, 51.6, 85.0, 1080.0,
         "styrene acrylonitrile, unfilled", kUnfilled},
        {"PMMA", 250.0, 60.0, 1080.0, 0.19, 2100.0, 0.2600, 1.20e5, 2.28e12, 378.15, 27.0, 51.6, 85.0, 1180.0,
         "polymethyl methacrylate, unfilled", kUnfilled},
        {"PC-ABS", 270.0, 70.0, 1000.0, 0.18, 2000.0, 0.2200, 9.00e4, 1.46e12, 383.15, 26.0, 51.6, 100.0, 1140.0,
         "polycarbonate / ABS blend, unfilled", kUnfilled},
        {"PA6", 260.0, 80.0, 980.0, 0.21, 2800.0, 0.3000, 1.20e5, 2.96e16, 323.15, 40.0, 51.6, 140.0, 1130.0,
         "polyamide 6, unfilled, dry", kUnfilled},
        {"PBT", 260.0, 70.0, 1110.0, 0.20, 2000.0, 0.3500, 2.00e5, 2.68e14, 323.15, 34.0, 51.6, 130.0, 1310.0,
         "polybutylene terephthalate, unfilled", kUnfilled},
        {"PET", 280.0, 120.0, 1180.0, 0.20, 1900.0, 0.4000, 3.00e5, 1.05e14, 343.15, 33.0, 51.6, 150.0, 1340.0,
         "polyethylene terephthalate, crystallising grade, unfilled", kUnfilled},
        {"PP-GF30", 240.0, 50.0, 934.0, 0.22, 2170.0, 0.3000, 3.50e4, 2.23e15, 263.15, 32.6, 51.6, 100.0, 1120.0,
         "polypropylene, 30 % glass fibre", kFilled},
        {"PA6-GF30", 270.0, 85.0, 1200.0, 0.26, 2210.0, 0.3300, 1.50e5, 6.31e16, 323.15, 40.0, 51.6, 150.0, 1360.0,
         "polyamide 6, 30 % glass fibre, dry", kFilled},
        {"PA66-GF30", 295.0, 85.0, 1190.0, 0.28, 2280.0, 0.3600, 1.90e5, 9.26e17, 323.15, 42.5, 51.6, 160.0, 1370.0,
         "polyamide 66, 30 % glass fibre, dry", kFilled},
        {"PBT-GF30", 260.0, 80.0, 1335.0, 0.25, 1650.0, 0.3700, 2.20e5, 4.34e14, 323.15, 34.0, 51.6, 140.0, 1530.0,
         "polybutylene terephthalate, 30 % glass fibre", kFilled},
        {"PC-GF20", 305.0, 95.0, 1190.0, 0.22, 1690.0, 0.2000, 6.60e5, 6.31e11, 417.15, 28.6, 51.6, 130.0, 1340.0,
         "polycarbonate, 20 % glass fibre", kFilled},
    };
    return table;
}

namespace {

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

const Resin* findResin(const std::string& name) {
    const std::string upper = upperCase(name);
    for (const Resin& resin : resinTable())
        if (upper == upperCase(resin.name)) return &resin;
    return nullptr;
}

Resin resolveResin(const Options& options) {
    if (!options.materialText.empty() || !options.materialFile.empty()) {
        const Resin own = options.materialText.empty()
                              ? parseMaterialFile(readMaterialFileText(options.materialFile), options.materialFile)
                              : parseMaterialFile(options.materialText,
                                                  options.materialFile.empty() ? "material file" : options.materialFile);
        if (options.material.empty() || upperCase(options.material) == upperCase(own.name)) return own;
    }
    const Resin* resin = findResin(options.material);
    if (resin == nullptr) throw InputError(unknownMaterialMessage(options.material));
    return *resin;
}

double diffusivityMm2PerS(const Resin& resin) {
    return resin.conductivity / (resin.density * resin.specificHeat) * 1e6;
}

Material toMaterial(const Resin& resin) {
    Material m{};
    m.name = resin.name.c_str();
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

double crossZeroShearViscosity(const Resin& r, double temperature) {
    double x = -r.a1 * (temperature - r.d2) / (r.a2 + (temperature - r.d2));
    x = std::min(40.0, std::max(-40.0, x));
    return r.d1 * std::exp(x);
}

double crossViscosityFrom(const Resin& r, double eta0, double shearRate) {
    return eta0 / (1.0 + std::pow(eta0 * shearRate / r.tauStar, 1.0 - r.n));
}

double crossViscosity(const Resin& r, double shearRate, double temperature) {
    return crossViscosityFrom(r, crossZeroShearViscosity(r, temperature), shearRate);
}

double freezeOffCelsius(const Resin& resin) {
    double lo = resin.mouldC + 273.15, hi = resin.meltC + 273.15;
    const double reference = crossViscosity(resin, 10.0, hi);
    for (int count = 0; hi - lo > 0.1 && count <= 100; ++count) {
        const double mid = (lo + hi) * 0.5;
        if (crossViscosity(resin, 10.0, mid) / reference > 2.0) lo = mid;
        else hi = mid;
    }
    return (lo + hi) * 0.5 - 273.15;
}

std::string unknownMaterialMessage(const std::string& name) {
    std::string known;
    for (const Resin& resin : resinTable()) known += (known.empty() ? "" : ", ") + resin.name;
    return "unknown material '" + name + "' (known: " + known + "; or give --material-file FILE.json)";
}

}  // namespace velidor::host
