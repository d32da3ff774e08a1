// velidor: analyses a part file for injection moulding from the command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>

#include "analyse.h"
#include "options.h"
#include "output_files.h"
#include "summary.h"

namespace {

// Exit statuses: 2 for anything about the input or the command line, 1 for
// failures of the machine (memory, a library fault).
constexpr int kInputFailure = 2;
constexpr int kRunFailure = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace velidor::host;
    Options options;
    try {
        if (!parseOptions(argc, argv, options)) {
            std::cout << usageText();
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "velidor: " << e.what() << "\nsee velidor --help\n";
        return kInputFailure;
    }
    try {
        Progress progress(options.quiet);
        // Output places are checked first, so a long run does not end in a
        // refusal; they are created only when the run has succeeded.
        checkOutputPlaces(options);
        Results results = analysePart(options, progress);
        if (!options.outDir.empty()) {
            progress.begin("writing files");
            results.writtenFiles = writeOutputFiles(options, results);
            progress.end();
            results.steps = progress.steps();
        }
        if (!options.jsonPath.empty()) {
            results.writtenFiles.push_back(options.jsonPath);
            writeFileAtomically(options.jsonPath, [&](std::ostream& out) { writeJson(out, results); });
        }
        std::fflush(stdout);
        printSummary(std::cout, results);
        return 0;
    } catch (const InputError& e) {
        std::cerr << "velidor: " << e.what() << "\n";
        return kInputFailure;
    } catch (const std::bad_alloc&) {
        std::cerr << "velidor: out of memory; use a larger --voxel\n";
        return kRunFailure;
    } catch (const std::exception& e) {
        std::cerr << "velidor: " << e.what() << "\n";
        return kRunFailure;
    }
}
