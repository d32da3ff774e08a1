// One run of the host: part file in, every analysis's results out.
#ifndef VELIDOR_TOOLS_VELIDOR_ANALYSE_H
#define VELIDOR_TOOLS_VELIDOR_ANALYSE_H

#include <functional>
#include <string>

#include "base/options.h"
#include "base/progress.h"
#include "read/part_mesh.h"
#include "report/results.h"

namespace velidor::host {

// Inputs: options (input, unit and memory; input empty: the built-in sample
// housing), progress, name (what the report and every message call the part;
// empty: its path). Output: the part's mesh wound outward in the file's
// frame, its topology and bounds, warnings given for an open or misoriented
// mesh. Throws InputError for a file that cannot be read.
PartRead readPart(const Options& options, Progress& progress, const std::string& name = "");

// Inputs: options (input empty: the built-in sample housing), progress, name
// as for readPart. Output: the results of reading, voxelizing, the thickness
// and every analysis. Throws InputError for a part that cannot be analysed.
Results analysePart(const Options& options, Progress& progress, const std::string& name = "");

// Sees a run's part as soon as it is voxelized: read and grid set, nothing
// measured yet; called on the analysing thread.
using VoxelizedHook = std::function<void(const Results&)>;

// As analysePart, and voxelized sees the part as soon as its grid exists.
Results analysePart(const Options& options, Progress& progress, const std::string& name,
                    const VoxelizedHook& voxelized);

// Inputs: options (input unused), mesh in mm in the file's frame with vertex
// ids in range, source (the part's name in the report), progress within its
// reading step.
// Output: as analysePart, for a mesh the caller read or built.
Results analyseMesh(const Options& options, PartMesh mesh, const std::string& source, Progress& progress);

}  // namespace velidor::host

#endif
