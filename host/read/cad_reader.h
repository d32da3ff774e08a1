// Reading a STEP or IGES file through OpenCASCADE: its solids, tessellated
// for the grid they will be voxelized on, with their exact volumes.
#ifndef VELIDOR_HOST_CAD_READER_H
#define VELIDOR_HOST_CAD_READER_H

#include <string>

#include "read/cad_part.h"
#include "read/part_file_checks.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Input: what checkPartFile found. Output: whether the CAD reader reads it.
inline bool isCadFormat(PartFormat format) { return format == PartFormat::Step || format == PartFormat::Iges; }

// Sends OpenCASCADE's messages, which go to standard output by default,
// nowhere. Called by the reader itself; programs that build CAD shapes in
// their own process (the fixtures, the benchmark) call it first.
void silenceCadMessages();

// Reads a STEP or IGES file in this process: call it only where time and
// memory are bounded (readPartSafely's reading process).
// Inputs: path, format (Step or Iges), request (tessellation, --body, --unit).
// Outputs: the analysed solids' triangles in mm, each solid's vertices joined
// and wound outward, and into `part` the file's unit, the deflections and each
// solid's exact and tessellated volume.
// Throws InputError "<path>: <reason>" for a file the checks of
// cad_file_checks.h refuse, that OpenCASCADE cannot read, that holds no
// solid, whose --body does not exist, or a solid whose tessellation stays
// open after sewing (naming the solid).
PartMesh readCadInProcess(const std::string& path, PartFormat format, const CadRequest& request, CadPart& part);

}  // namespace velidor::host

#endif
