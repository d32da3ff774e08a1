// The resins the host knows, and a moulder's own from a material file.
#ifndef VELIDOR_TOOLS_VELIDOR_MATERIALS_H
#define VELIDOR_TOOLS_VELIDOR_MATERIALS_H

#include <string>
#include <vector>

#include "base/options.h"
#include "VelidorInteractiveSolver.h"

namespace velidor::host {

struct Resin {
    std::string name;
    double meltC, mouldC;          // processing temperatures, degrees C
    double density;                // melt, kg/m^3
    double conductivity;           // W/(m K)
    double specificHeat;           // J/(kg K)
    double n, tauStar, d1, d2, a1, a2;  // Cross-WLF: -, Pa, Pa s, K, -, K
    double ejectC;                 // ejection temperature, degrees C
    double solidDensity;           // moulded part at room temperature, kg/m^3
    std::string description;       // e.g. "polyamide 66, 30 % glass fibre"
    std::string source;            // where the values come from
};

// Input: resin. Output: its melt's thermal diffusivity k / (rho cp), mm^2/s.
double diffusivityMm2PerS(const Resin& resin);

// The built-in grades, unfilled and glass-filled.
const std::vector<Resin>& resinTable();

// Input: a name, case-insensitive. Output: the resin, or null when unknown.
const Resin* findResin(const std::string& name);

// Input: a material name that findResin does not know. Output: the one-line refusal naming the known ones.
std::string unknownMaterialMessage(const std::string& name);

// Input: the run's settings. Output: the material of the run: the material
// file's (options.materialText, else the file options.materialFile) when one is
// given and options.material is empty or its name, else the built-in grade
// options.material. Throws InputError for an unknown name or a bad file.
Resin resolveResin(const Options& options);

// Input: resin. Output: the library's material record in the host's units
// (mm, s, K): conductivity and density are scaled so that the diffusivity the
// library derives comes out in mm^2/s. The record points at resin's name.
Material toMaterial(const Resin& resin);

// Inputs: resin, shear rate (1/s), temperature (K). Output: the melt's
// Cross-WLF viscosity (atmospheric pressure), Pa s.
double crossViscosity(const Resin& resin, double shearRate, double temperatureK);

// crossViscosity in two factors, for a caller at one temperature: the
// zero-shear viscosity at temperatureK, Pa s, and from it the viscosity at a
// shear rate; crossViscosityFrom(r, crossZeroShearViscosity(r, T), s) equals
// crossViscosity(r, s, T) exactly.
double crossZeroShearViscosity(const Resin& resin, double temperatureK);
double crossViscosityFrom(const Resin& resin, double eta0, double shearRate);

// Input: resin. Output: the freeze-off temperature in degrees C, found as the
// library finds it (viscosity at 10 1/s doubled from its melt value).
double freezeOffCelsius(const Resin& resin);

}  // namespace velidor::host

#endif
