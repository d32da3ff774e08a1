// The part as the host holds it: a triangle mesh in mm, shared vertices joined.
#ifndef VELIDOR_TOOLS_VELIDOR_PART_MESH_H
#define VELIDOR_TOOLS_VELIDOR_PART_MESH_H

#include "base/input_error.h"
#include <vector>

namespace velidor::host {

struct PartMesh {
    std::vector<double> coords;  // x, y, z per vertex, mm
    std::vector<int> triangles;  // 3 vertex ids per triangle

    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    int vertexCount() const { return static_cast<int>(coords.size() / 3); }
};


}  // namespace velidor::host

#endif
