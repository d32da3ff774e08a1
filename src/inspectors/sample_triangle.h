// Triangle surface sampling: a triangle is cut by halving its long edges until
// no edge of a piece is long, and each final piece gives its centroid.
#ifndef VELIDOR_INSPECTORS_SAMPLE_TRIANGLE_H
#define VELIDOR_INSPECTORS_SAMPLE_TRIANGLE_H

#include <vector>

#include "inspectors/m_point.h"

namespace velidor {

// Axis-aligned box in model space, bounds included. A caller that only wants
// samples inside it passes it widened by the rounding slack of its own test.
struct SampleRegion {
    double lo[3];
    double hi[3];
};

// Reusable sampler: keeps its stack of pending pieces between triangles so that
// sampling a mesh allocates only while that stack or the sample list grows.
class TriangleSampler {
public:
    // Inputs: corners a, b, c (their order picks the edges ab, bc, ca and with
    //   them the cuts), splitLength (an edge is long when length / splitLength
    //   > 1.5), region (null: no limit).
    // Output: appends to samples, depth first in the cutting order, the
    //   centroid of every final piece; pieces lying wholly outside region are
    //   dropped uncut. A corner that is not finite gives no samples; a
    //   splitLength not above 0 gives only the centroid. An edge whose midpoint
    //   rounds onto one of its ends cannot be halved and counts as not long.
    // Throws std::bad_alloc; samples then holds what was appended so far.
    void sample(const MPoint& a, const MPoint& b, const MPoint& c, double splitLength, const SampleRegion* region,
                std::vector<MPoint>& samples);

private:
    struct Corner {
        double x, y, z;
    };
    struct Piece {
        Corner a, b, c;
        int depth;
    };
    std::vector<Piece> pending_;
};

// Inputs: corners A, B, C, splitLength (must be above 0; otherwise only the
//   centroid is given). Output: appends the sample points of the triangle to
//   samples, never clearing or reordering what it already holds.
void sampleTriangle(const MPoint& A, const MPoint& B, const MPoint& C, double splitLength,
                    std::vector<MPoint>& samples);

}  // namespace velidor

#endif  // VELIDOR_INSPECTORS_SAMPLE_TRIANGLE_H
