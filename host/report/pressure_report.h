// The injection pressure and the short-shot risks in the text and JSON reports.
#ifndef VELIDOR_HOST_REPORT_PRESSURE_REPORT_H
#define VELIDOR_HOST_REPORT_PRESSURE_REPORT_H

#include <ostream>

#include "base/json_writer.h"
#include "report/results.h"

namespace velidor::host {

// Input: results. Output: the "Injection pressure" section of the text report on out.
void printFillPressure(std::ostream& out, const Results& results);

// Input: results. Output: the "pressure" member of the JSON report.
void writeFillPressureJson(JsonWriter& json, const Results& results);

}  // namespace velidor::host

#endif
