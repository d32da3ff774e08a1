// Every analysis's record of one run, as the reports show them.
#ifndef VELIDOR_HOST_REPORT_RESULTS_H
#define VELIDOR_HOST_REPORT_RESULTS_H

#include <string>
#include <utility>
#include <vector>

#include "estimates/estimate_records.h"
#include "fill/fill_result.h"
#include "fill/pressure_result.h"
#include "grid/grid.h"
#include "inspect/inspection_results.h"
#include "inspect/parting_line.h"
#include "read/part_read.h"
#include "thickness/thickness_result.h"

namespace velidor::host {

struct Results {
    PartRead read;
    Grid grid;
    ThicknessResult thickness;
    DraftResult draft;
    UndercutResult undercuts;
    KnifeEdgeResult knives;
    PartingLine partingLine;  // for the fill's pull axis, in the analysis frame
    FillResult fill;
    WeldLines weld;
    FillPressure pressure;  // injection pressure along the fill, short-shot risks; follow every fill run
    Estimates estimates;  // shot, clamp force, cooling, air traps and sink risks; follow every fill run

    std::vector<std::pair<std::string, double>> steps;  // seconds per step
    std::vector<std::pair<std::string, double>> peakMemory;  // the process's peak resident MB at each step's end
    std::vector<std::pair<std::string, double>> solverSeconds;  // the library's own calls within the fill and weld lines
    std::vector<std::string> warnings;
    std::vector<std::string> writtenFiles;
};

}  // namespace velidor::host

#endif
