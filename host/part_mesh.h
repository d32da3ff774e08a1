// The part as the host holds it: a triangle mesh in mm, shared vertices joined.
#ifndef VELIDOR_TOOLS_VELIDOR_PART_MESH_H
#define VELIDOR_TOOLS_VELIDOR_PART_MESH_H

#include <stdexcept>
#include <string>
#include <vector>

namespace velidor::host {

struct PartMesh {
    std::vector<double> coords;  // x, y, z per vertex, mm
    std::vector<int> triangles;  // 3 vertex ids per triangle

    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    int vertexCount() const { return static_cast<int>(coords.size() / 3); }
};

// A part file that cannot be analysed; the message names the file and the reason.
// The program prints it on one line and exits with status 2.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velidor::host

#endif
