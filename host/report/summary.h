// The run's report: readable text for stdout and JSON for other programs.
#ifndef VELIDOR_TOOLS_VELIDOR_SUMMARY_H
#define VELIDOR_TOOLS_VELIDOR_SUMMARY_H

#include <ostream>

#include "report/results.h"

namespace velidor::host {

// Input: results. Output: the summary text on out.
void printSummary(std::ostream& out, const Results& results);

// Input: results. Output: the same content as one JSON object on out.
void writeJson(std::ostream& out, const Results& results);

}  // namespace velidor::host

#endif
