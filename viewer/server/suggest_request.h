// The body of POST /api/suggest-gates: how many gates to list and candidates to screen.
#ifndef VELIDOR_VIEWER_SUGGEST_REQUEST_H
#define VELIDOR_VIEWER_SUGGEST_REQUEST_H

#include <string>

#include "run/run.h"

namespace velidor::viewer {

// Input: body, JSON {"count": N (1..100), "candidates": M (1..1000)}, both
// optional, or empty. Output: the settings, the command line's defaults for
// what is left out. Throws std::invalid_argument with a one-line reason for
// bad JSON, an unknown field or a bad value.
host::GateSuggestionSettings parseSuggestRequest(const std::string& body);

}  // namespace velidor::viewer

#endif
