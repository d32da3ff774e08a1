// The bodies of POST /api/pull (the pull to analyse the part along) and
// POST /api/find-pull (how many pulls to list).
#ifndef VELIDOR_VIEWER_PULL_REQUEST_H
#define VELIDOR_VIEWER_PULL_REQUEST_H

#include <string>

#include "base/base.h"
#include "inspect/inspect.h"

namespace velidor::viewer {

// Inputs: body, JSON {"pull": "x"|"y"|"z"|[x, y, z]}; current, the options
// shown now. Output: current with its pull replaced as --pull would (a
// direction along an axis is that axis). Throws std::invalid_argument with a
// one-line reason for bad JSON, an unknown field or a bad value.
host::Options applyPullRequest(const std::string& body, const host::Options& current);

// Input: body, JSON {"count": N (1..20)}, optional, or empty. Output: the
// settings, the command line's defaults for what is left out. Throws
// std::invalid_argument with a one-line reason.
host::PullSearchSettings parseFindPullRequest(const std::string& body);

}  // namespace velidor::viewer

#endif
