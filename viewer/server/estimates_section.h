// The report's estimates for the page: shot, clamp, cooling, air traps, sink risk.
#ifndef VELIDOR_VIEWER_ESTIMATES_SECTION_H
#define VELIDOR_VIEWER_ESTIMATES_SECTION_H

#include <nlohmann/json.hpp>

#include "run/run.h"

namespace velidor::viewer {

// Input: results. Output: the "estimates" member of their JSON report, as
// analyse --json writes it.
nlohmann::json estimatesSection(const host::Results& results);

}  // namespace velidor::viewer

#endif
