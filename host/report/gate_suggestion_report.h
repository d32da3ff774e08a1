// The gate suggestion as text and as JSON.
#ifndef VELIDOR_HOST_GATE_SUGGESTION_REPORT_H
#define VELIDOR_HOST_GATE_SUGGESTION_REPORT_H

#include <ostream>

#include "fill/gate_candidates.h"

namespace velidor::host {

// Inputs: the part's source name, the suggestion. Output: the gates best
// first with position (mm), score and reason, on out.
void printGateSuggestion(std::ostream& out, const std::string& source, const GateSuggestion& suggestion);

// Input: the suggestion. Output: one JSON object on out:
// {"gates": [{"position": [x, y, z], "score": s, "maxFillCost": c, "weldRegions": w, ...}, ...], ...}.
void writeGateSuggestionJson(std::ostream& out, const std::string& source, const GateSuggestion& suggestion);

}  // namespace velidor::host

#endif
