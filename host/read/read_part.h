// Reading a part file (STL binary and ASCII, OBJ, PLY, 3MF) into a PartMesh.
#ifndef VELIDOR_TOOLS_VELIDOR_READ_PART_H
#define VELIDOR_TOOLS_VELIDOR_READ_PART_H

#include <string>

#include "read/part_file_checks.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Reads a part file in this process through the mesh-reading library, which
// may hang, abort or allocate without bound on a hostile file: call it only
// where time and memory are bounded (readPartSafely's reading process).
// Inputs:
//   path        the part file, passed by checkPartFile
//   format      what checkPartFile found
//   unitScale   factor from the file's unit to mm (1 for mm, 25.4 for inch)
// Output: every triangle of every mesh in the file, node transforms applied,
// vertices with identical coordinates joined, degenerate triangles dropped.
// Throws InputError "<path>: <reason>" when the file is not readable as a
// mesh or holds no triangle.
PartMesh readPartInProcess(const std::string& path, PartFormat format, double unitScale);

}  // namespace velidor::host

#endif
