// The estimates in the text report and in the JSON report.
#ifndef VELIDOR_HOST_ESTIMATES_REPORT_H
#define VELIDOR_HOST_ESTIMATES_REPORT_H

#include <ostream>

#include "base/json_writer.h"
#include "report/results.h"

namespace velidor::host {

// Input: results. Output: the "Estimates" section of the text report on out.
void printEstimates(std::ostream& out, const Results& results);

// Input: results. Output: the "estimates" member of the JSON report.
void writeEstimatesJson(JsonWriter& json, const Results& results);

}  // namespace velidor::host

#endif
