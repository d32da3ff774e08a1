// The frame the part is analysed in: the file's own, or the file's turned so
// that a pull direction becomes the grid's z.
#ifndef VELIDOR_HOST_READ_PART_FRAME_H
#define VELIDOR_HOST_READ_PART_FRAME_H

#include <array>

#include "read/part_mesh.h"

namespace velidor::host {

struct PartFrame {
    bool turned = false;                          // false: the file's frame, every conversion the identity
    std::array<double, 3> pull{0.0, 0.0, 1.0};    // the pull direction in the file's frame, unit length
    // Row-major rotation: analysis frame = rotation * file frame (its rows are
    // the analysis frame's x, y and z axes in the file's frame; z is pull).
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Input: a point in the analysis frame, mm. Output: the same point in the file's frame.
    std::array<double, 3> toFile(const double p[3]) const;
    std::array<double, 3> toFile(const std::array<double, 3>& p) const { return toFile(p.data()); }
    // Input: a point in the file's frame, mm. Output: the same point in the analysis frame.
    std::array<double, 3> toAnalysis(const double p[3]) const;
    std::array<double, 3> toAnalysis(const std::array<double, 3>& p) const { return toAnalysis(p.data()); }
    // Inputs: a box lo..hi in the analysis frame, mm. Output: the axis-aligned box
    // of its eight corners in the file's frame, in lo and hi.
    void boxToFile(const double lo[3], const double hi[3], double outLo[3], double outHi[3]) const;
};

// Input: a pull direction in the file's frame, any length above zero. Output:
// the frame whose z is that direction, reached by the least rotation from the
// file's frame (about the axis normal to both z and the direction); a
// direction along z (either sense) gives the file's frame untouched. Throws
// InputError for a zero or non-finite direction.
PartFrame frameForPull(const std::array<double, 3>& direction);

// Input/Output: mesh, its vertices taken from the file's frame into frame's.
void turnMesh(PartMesh& mesh, const PartFrame& frame);

// Input/Output: mesh, its vertices taken from frame's back into the file's.
void turnMeshBack(PartMesh& mesh, const PartFrame& frame);

}  // namespace velidor::host

#endif
