// The materials a run can use, as `velidor materials` lists them.
#ifndef VELIDOR_HOST_REPORT_MATERIALS_REPORT_H
#define VELIDOR_HOST_REPORT_MATERIALS_REPORT_H

#include <ostream>
#include <vector>

#include "fill/materials.h"

namespace velidor::host {

// Input: resins. Output: one block per resin on out: name, description,
// temperatures, densities, thermal data, Cross-WLF coefficients, the
// viscosity at 1000 1/s and the melt temperature, and the source.
void printMaterials(std::ostream& out, const std::vector<Resin>& resins);

}  // namespace velidor::host

#endif
