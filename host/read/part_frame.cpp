/*
 * Rotates points, boxes and meshes between the part file's axes and analysis axes whose z is the
 * pull direction. The rotation is fixed once, when the frame is built from a direction; the
 * conversions only read it, and an unturned frame hands coordinates back bit for bit. A mesh keeps
 * no record of being turned, so it must go back through the same frame, once.
 */
#include "read/part_frame.h"

#include <algorithm>
#include <cmath>

#include "base/input_error.h"

namespace velidor::host {

// Multiplies by the transpose, which undoes the rotation only while its rows stay orthonormal.
std::array<double, 3> PartFrame::toFile(const double p[3]) const {
    if (!turned) return {p[0], p[1], p[2]};
    const std::array<double, 9>& m = rotation;
    return {m[0] * p[0] + m[3] * p[1] + m[6] * p[2], m[1] * p[0] + m[4] * p[1] + m[7] * p[2],
            m[2] * p[0] + m[5] * p[1] + m[8] * p[2]};
}

std::array<double, 3> PartFrame::toAnalysis(const double p[3]) const {
    if (!turned) return {p[0], p[1], p[2]};
    const std::array<double, 9>& m = rotation;
    return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2], m[3] * p[0] + m[4] * p[1] + m[5] * p[2],
            m[6] * p[0] + m[7] * p[1] + m[8] * p[2]};
}

void PartFrame::boxToFile(const double lo[3], const double hi[3], double outLo[3], double outHi[3]) const {
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 pick hi over lo on x, y and z: corner 5 is (hi, lo, hi). Inputs are
        // reread for each corner, so the outputs must not overlap them.
        const double p[3] = {(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2]};
        const std::array<double, 3> q = toFile(p);
        for (int k = 0; k < 3; ++k) {
            outLo[k] = corner == 0 ? q[k] : std::min(outLo[k], q[k]);
            outHi[k] = corner == 0 ? q[k] : std::max(outHi[k], q[k]);
        }
    }
}

PartFrame frameForPull(const std::array<double, 3>& direction) {
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!std::isfinite(length) || !(length > 0.0))
        throw InputError("the pull direction must be a finite direction of non-zero length");
    PartFrame frame;
    const double d[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
    frame.pull = {d[0], d[1], d[2]};
    // The axis below would have zero length here. For (0, 0, -5) pull becomes (0, 0, -1) but the
    // rotation stays the identity, so only pull tells the sense.
    if (d[0] == 0.0 && d[1] == 0.0) return frame;  // along z: both senses pull along the grid's z
    frame.turned = true;
    // Rodrigues' rotation taking d onto z: axis d x z, cos = d.z, sin = |d x z|.
    const double axis[3] = {d[1], -d[0], 0.0};
    const double s = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
    const double c = d[2];
    const double u[3] = {axis[0] / s, axis[1] / s, 0.0};
    const double t = 1.0 - c;
    std::array<double, 9>& m = frame.rotation;
    // Direction (2, 0, 0) gives u = (0, -1, 0), s = 1, c = 0 and rows (0, 0, -1), (0, 1, 0), (1,
    // 0, 0).
    m = {t * u[0] * u[0] + c,        t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1],
         t * u[0] * u[1] + s * u[2], t * u[1] * u[1] + c,        t * u[1] * u[2] - s * u[0],
         t * u[0] * u[2] - s * u[1], t * u[1] * u[2] + s * u[0], t * u[2] * u[2] + c};
    // The third row is d itself up to rounding; take it exactly so that pull is the grid's z.
    m[6] = d[0], m[7] = d[1], m[8] = d[2];
    return frame;
}

void turnMesh(PartMesh& mesh, const PartFrame& frame) {
    if (!frame.turned) return;
    // A rotation keeps the winding, so triangles need no change.
    for (std::size_t v = 0; v + 2 < mesh.coords.size(); v += 3) {
        const std::array<double, 3> q = frame.toAnalysis(&mesh.coords[v]);
        std::copy(q.begin(), q.end(), mesh.coords.begin() + static_cast<std::ptrdiff_t>(v));
    }
}

void turnMeshBack(PartMesh& mesh, const PartFrame& frame) {
    if (!frame.turned) return;
    // Restores turned coordinates only up to rounding.
    for (std::size_t v = 0; v + 2 < mesh.coords.size(); v += 3) {
        const std::array<double, 3> q = frame.toFile(&mesh.coords[v]);
        std::copy(q.begin(), q.end(), mesh.coords.begin() + static_cast<std::ptrdiff_t>(v));
    }
}

}  // namespace velidor::host
