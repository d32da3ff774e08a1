// report.html: the viewer's page with one part's layers inside, for file://.
#ifndef VELIDOR_VIEWER_REPORT_HTML_H
#define VELIDOR_VIEWER_REPORT_HTML_H

#include <string>

#include "report/report.h"
#include "run/run.h"

namespace velidor::viewer {

// Input: results of an analysis. Output: one self-contained HTML page (script
// and data inside) that draws the same layers without a server.
std::string reportHtml(const host::Results& results);

// Inputs: dir (exists), results. Writes dir/report.html atomically and returns
// its path. Throws host::InputError naming the file.
std::string writeReportHtml(const std::string& dir, const host::Results& results);

// Inputs: batch, dir (exists), results. Stages dir/report.html in batch and
// returns its path. Throws host::InputError naming the file.
std::string stageReportHtml(host::OutputBatch& batch, const std::string& dir, const host::Results& results);

}  // namespace velidor::viewer

#endif
