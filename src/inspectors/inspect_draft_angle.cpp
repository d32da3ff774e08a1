#include "inspectors/inspect_draft_angle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velidor {

void inspectDraftAngle(VelidorInteractiveSolver::MouldingInspectors& m, double thresholdDegrees) {
    m.draftThresholdDegrees = thresholdDegrees;
    m.draftSineLimit = std::sin(thresholdDegrees * 3.1415926 / 180 * 0.99);
    const double limit = m.draftSineLimit;
    for (int a = 0; a < 3; ++a) {
        m.lowDraftTriangles[a].clear();
        m.lowDraftAngles[a].clear();
    }

    // The three axes share one pass over the normals; each axis still sees the
    // triangles in ascending order, so lists and sums are those of three passes.
    double sum[3] = {0.0, 0.0, 0.0};
    try {
        const std::size_t n = m.triangleNormals.size() < m.triangleAreas.size() ? m.triangleNormals.size()
                                                                                : m.triangleAreas.size();
        const Vec3* normals = m.triangleNormals.data();
        const double* areas = m.triangleAreas.data();
        for (std::size_t j = 0; j < n; ++j) {
            const double c[3] = {std::fabs(normals[j].x), std::fabs(normals[j].y), std::fabs(normals[j].z)};
            for (int a = 0; a < 3; ++a) {
                if (!(limit > c[a])) continue;
                sum[a] += areas[j];
                m.lowDraftTriangles[a].push_back(static_cast<std::uint32_t>(j));
                m.lowDraftAngles[a].push_back(c[a]);
            }
        }
    } catch (...) {
        // A half-built run would pair ids and measures of different lengths.
        for (int a = 0; a < 3; ++a) {
            m.lowDraftTriangles[a].clear();
            m.lowDraftAngles[a].clear();
            m.lowDraftPercentages[a] = 0.0;
        }
        throw;
    }
    for (int a = 0; a < 3; ++a) m.lowDraftPercentages[a] = sum[a] * 100 / m.totalArea;
}

}  // namespace velidor
