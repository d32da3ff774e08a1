// The pull search as text and as JSON.
#ifndef VELIDOR_HOST_REPORT_PULL_SEARCH_REPORT_H
#define VELIDOR_HOST_REPORT_PULL_SEARCH_REPORT_H

#include <ostream>
#include <string>

#include "inspect/pull_search.h"

namespace velidor::host {

// Inputs: the part's source name, the search. Output: the pulls best first
// with their direction, undercut and low-draft shares, score and reason, on out.
void printPullSearch(std::ostream& out, const std::string& source, const PullSearch& search);

// Inputs: the part's source name, the search. Output: one JSON object on out:
// {"pulls": [{"direction": [x, y, z], "score": s, "undercutPercent": u, "lowDraftPercent": d, ...}, ...], ...}.
void writePullSearchJson(std::ostream& out, const std::string& source, const PullSearch& search);

}  // namespace velidor::host

#endif
