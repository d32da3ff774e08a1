// The part of the report that a STEP or IGES file adds: the file's unit, the
// tessellation and each solid's exact volume beside its mesh's and voxels'.
#ifndef VELIDOR_HOST_CAD_REPORT_H
#define VELIDOR_HOST_CAD_REPORT_H

#include <ostream>

#include "base/json_writer.h"
#include "report/results.h"

namespace velidor::host {

// Input: r with r.isCad. Output: the solid (from 1) that holds body b, by
// the solids' exact boxes; 0 when none does.
int solidOfBody(const Results& r, const Body& b);

// Writes the text report's lines of the CAD part (nothing for a mesh file).
void printCadSummary(std::ostream& out, const Results& r);

// Writes the JSON object "cad" into the open "part" object (nothing for a
// mesh file).
void writeCadJson(JsonWriter& json, const Results& r);

}  // namespace velidor::host

#endif
