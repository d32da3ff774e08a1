// One run of the host: part file in, every analysis's results out.
#ifndef VELIDOR_TOOLS_VELIDOR_ANALYSE_H
#define VELIDOR_TOOLS_VELIDOR_ANALYSE_H

#include "base/options.h"
#include "base/progress.h"
#include "report/results.h"

namespace velidor::host {

// Inputs: options (input, unit and memory; input empty: the built-in sample
// housing), progress. Output: the part's mesh wound outward in the file's
// frame, its topology and bounds, warnings given for an open or misoriented
// mesh. Throws InputError for a file that cannot be read.
PartRead readPart(const Options& options, Progress& progress);

// Inputs: options (input empty: the built-in sample housing), progress.
// Output: the results of reading, voxelizing, the thickness and every
// analysis. Throws InputError for a part that cannot be analysed.
Results analysePart(const Options& options, Progress& progress);

}  // namespace velidor::host

#endif
