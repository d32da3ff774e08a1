// Built-in resin table for the fill analysis.
#ifndef VELIDOR_TOOLS_VELIDOR_MATERIALS_H
#define VELIDOR_TOOLS_VELIDOR_MATERIALS_H

#include <string>
#include <vector>

#include "VelidorInteractiveSolver.h"

namespace velidor::host {

struct Resin {
    const char* name;
    double meltC, mouldC;          // processing temperatures, degrees C
    double density;                // melt, kg/m^3
    double conductivity;           // W/(m K)
    double specificHeat;           // J/(kg K)
    double n, tauStar, d1, d2, a1, a2;  // Cross-WLF: -, Pa, Pa s, K, -, K
    double ejectC;                 // ejection temperature, degrees C
    double solidDensity;           // moulded part at room temperature, kg/m^3
};

// Input: resin. Output: its melt's thermal diffusivity k / (rho cp), mm^2/s.
double diffusivityMm2PerS(const Resin& resin);

// The resins the host knows (PP, ABS, PC, PA66, POM, HDPE).
const std::vector<Resin>& resinTable();

// Input: a name, case-insensitive. Output: the resin, or null when unknown.
const Resin* findResin(const std::string& name);

// Input: a material name that findResin does not know. Output: the one-line refusal naming the known ones.
std::string unknownMaterialMessage(const std::string& name);

// Input: resin. Output: the library's material record in the host's units
// (mm, s, K): conductivity and density are scaled so that the diffusivity the
// library derives comes out in mm^2/s.
Material toMaterial(const Resin& resin);

// Input: resin. Output: the freeze-off temperature in degrees C, found as the
// library finds it (viscosity at 10 1/s doubled from its melt value).
double freezeOffCelsius(const Resin& resin);

}  // namespace velidor::host

#endif
