// The parting line for a pull: the closed loops of mesh edges that bound the
// faces seen from the pull's side, the outline the mould's halves close on.
#ifndef VELIDOR_HOST_INSPECT_PARTING_LINE_H
#define VELIDOR_HOST_INSPECT_PARTING_LINE_H

#include <array>
#include <vector>

#include "read/part_mesh.h"

namespace velidor::host {

// Faces whose unit normal has a pull component above this (the sine of 0.01
// degrees) face the pull's side; the rest (down faces and walls without draft)
// face the other half. Vertices stored in single precision, as in STL, tilt a
// wall by far less, and the least draft a mould is cut with by far more.
constexpr double kPartingFacingLimit = 1.745e-4;

struct PartingLoop {
    std::vector<int> vertices;  // mesh vertex ids in order, the first not repeated at the end
    double length = 0.0;        // mm
    bool closed = true;         // false: ended at an edge where the boundary branches or the mesh is open
};

struct PartingLine {
    std::vector<PartingLoop> loops;  // longest first
    double length = 0.0;             // of all loops, mm
    int axis = -1;                   // the grid axis it was found along, -1 for another direction
};

// Inputs: mesh (wound outward, mm), pull (a unit direction in the mesh's frame).
// Output: the boundary of the faces whose normal points along pull, chained
// into loops by following each boundary edge in its face's winding; loops
// longest first (ties by their first vertex id).
PartingLine findPartingLine(const PartMesh& mesh, const std::array<double, 3>& pull);

}  // namespace velidor::host

#endif
