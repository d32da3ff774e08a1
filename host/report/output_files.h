// The files a run writes: JSON report, PNG maps and VTK files.
#ifndef VELIDOR_TOOLS_VELIDOR_OUTPUT_FILES_H
#define VELIDOR_TOOLS_VELIDOR_OUTPUT_FILES_H

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/progress.h"
#include "report/results.h"

namespace velidor::host {

// Input: options (outDir, jsonPath). Checks, before a run and without
// creating anything lasting, that the output folder is a folder or can be
// created below a writable one, and that the JSON report's place is not a
// folder and lies in a writable one. Throws InputError "<place>: <reason>".
void checkOutputPlaces(const Options& options);

// Input: path of a file to write later. Throws InputError "<path>: <reason>"
// when it is a folder or its folder does not take new files.
void checkWritable(const std::string& path);

// Input: dir. Creates it if needed. Throws InputError "<dir>: <reason>" when
// it cannot be created.
void prepareOutputDirectory(const std::string& dir);

// Inputs: path, write (fills the stream). Writes into a private folder beside
// path and renames the file into place, so a failure leaves no half-written
// file and a link at path is replaced, not followed. Throws InputError naming
// path.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// The files of one run, written together: each is written complete into a
// private folder beside its final place, and all are renamed into place only
// after the last is complete, so a failed or killed run leaves an earlier
// result as it was (a later run removes a killed one's folders).
class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Inputs: path (its folder exists), write (fills the file at the path it
    // is given). Throws InputError naming path.
    void stage(const std::string& path, const std::function<void(const std::string& stagedPath)>& write);
    // Inputs: path, write (fills the stream).
    void stage(const std::string& path, const std::function<void(std::ostream&)>& write);
    // Renames every staged file into place, in the order staged. Throws
    // InputError naming the file that could not be placed.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Inputs: batch, options (outDir, pullAxis, allAxes), results. Creates
// options.outDir if needed and stages every map and VTK file of the run in
// batch; progress, when given, gets the share done. Output: their final paths.
std::vector<std::string> stageOutputFiles(OutputBatch& batch, const Options& options, const Results& results,
                                          Progress* progress = nullptr);

// Inputs: options (outDir, pullAxis, allAxes), results. Creates options.outDir
// if needed, writes every map and VTK file into a private folder in it and
// renames them into place only when all are complete; returns their paths.
// On a failure leaves no file behind and throws InputError.
std::vector<std::string> writeOutputFiles(const Options& options, const Results& results);

}  // namespace velidor::host

#endif
