// Reading a part file (STL binary and ASCII, OBJ, PLY, 3MF) into a PartMesh.
#ifndef VELIDOR_TOOLS_VELIDOR_READ_PART_H
#define VELIDOR_TOOLS_VELIDOR_READ_PART_H

#include <string>

#include "part_mesh.h"

namespace velidor::host {

// Inputs:
//   path        the part file
//   unitScale   factor from the file's unit to mm (1 for mm, 25.4 for inch)
// Output: every triangle of every mesh in the file, node transforms applied,
// vertices with identical coordinates joined, degenerate triangles dropped.
// Throws InputError "<path>: <reason>" when the file is missing, empty, not
// readable as a mesh, or holds no triangle.
PartMesh readPart(const std::string& path, double unitScale);

}  // namespace velidor::host

#endif
