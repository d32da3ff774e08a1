// The files a run writes: JSON report, PNG maps and VTK files.
#ifndef VELIDOR_TOOLS_VELIDOR_OUTPUT_FILES_H
#define VELIDOR_TOOLS_VELIDOR_OUTPUT_FILES_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analyse.h"
#include "options.h"

namespace velidor::host {

// Input: dir. Creates it if needed. Throws InputError "<dir>: <reason>" when
// it cannot be created or written.
void prepareOutputDirectory(const std::string& dir);

// Input: path. Throws InputError when a file cannot be created there.
void checkWritable(const std::string& path);

// Inputs: path, write (fills the stream). Writes to a temporary file beside
// path and renames it, so a failure leaves no half-written file. Throws
// InputError naming path.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// Inputs: options (outDir, pullAxis, allAxes), results. Writes every map and
// VTK file into options.outDir and returns their paths. On a failure removes
// what it wrote and throws InputError.
std::vector<std::string> writeOutputFiles(const Options& options, const Results& results);

}  // namespace velidor::host

#endif
