#include "strip/fill_driver.h"

#include <limits>

#include "strip/fill_front.h"
#include "strip/seed_fallback.h"

namespace velidor {

namespace {

// injectionTime / partVoxelCount with the IEEE result for a count of 0.
double timePerVoxel(double injectionTime, int partVoxelCount) {
    if (partVoxelCount != 0) return injectionTime / partVoxelCount;
    if (injectionTime > 0.0) return std::numeric_limits<double>::infinity();
    if (injectionTime < 0.0) return -std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

void runBuild(VoxelMeshStrip& s, const unsigned int* gates, int gateValueCount) {
    s.remainingTime = s.injectionTime;
    s.skinKnown = false;  // the material may have changed since a skin was cached
    s.front.reserve(static_cast<std::size_t>(s.partVoxelCount < s.voxelCount ? s.partVoxelCount : s.voxelCount) + 1);
    seedGates(s, gates, gateValueCount);
    if (s.front.empty()) seedFallback(s);

    const double E = s.referenceThickness > 3.0 ? s.referenceThickness : 3.0;  // 3 also for NaN
    const double T2 = 2.0 * s.referenceThickness;
    const int small = s.partVoxelCount / 128;
    const double step = timePerVoxel(s.injectionTime, s.partVoxelCount);
    const double b = s.voxelSize;
    s.segments.clear();
    s.remainingTime = s.injectionTime;
    float m = 0.0f;
    float o = 0.0f;
    double limit = 2.0 * E;
    int j = 0;
    double S2 = 0.0;
    double S3 = 0.0;
    int lastCovered = 0;
    int nextOrder = 0;
    ProjectionMask& mask = s.projectionMask;

    while (!s.front.empty()) {
        const FrontNode node = s.front.pop();
        const std::int32_t id = node.voxelId;
        s.remainingTime = s.remainingTime - step;
        const VoxelFill& v = s.voxelFill[static_cast<std::size_t>(id)];
        if (v.fillDistance > m) m = v.fillDistance;
        expandFrom(s, id);
        mask.markCovered(id);
        if (j < std::numeric_limits<int>::max()) ++j;
        const double h = s.thickness[id];
        S2 = S2 + h * h;
        S3 = S3 + h * h * h;
        if (nextOrder < s.partVoxelCount) s.fillOrder[static_cast<std::size_t>(nextOrder++)] = id;

        const float advance = m - o;
        if (S3 > 0.0 && (static_cast<double>(m) > limit || (j > small && advance > 1.0f) || s.front.empty())) {
            const double hEff = S3 / S2;
            const double V = j * b * b * b;
            const double advanceLength = static_cast<double>(advance) * b;
            double length = advanceLength > 0.5 * b ? advanceLength : 0.5 * b;
            double width = V / (length * hEff);
            if (hEff > width) {
                length = V / hEff / hEff;
                width = hEff;
            }
            const double area = static_cast<double>(mask.coveredCount - lastCovered) * b * b;
            s.segments.push_back(StripSegment{static_cast<double>(s.voxelFill[static_cast<std::size_t>(id)].fillCost),
                                              length, width, hEff, area});
            j = 0;
            S2 = 0.0;
            S3 = 0.0;
            o = m;
            lastCovered = mask.coveredCount;
            const double n = static_cast<double>(s.segments.size());
            if (T2 > n + E)
                limit = static_cast<double>(static_cast<float>(s.segments.size()) + m) + E;
            else
                limit = static_cast<double>(m) + T2;
            for (std::size_t k = 0; k < s.front.size(); ++k)
                s.voxelFill[static_cast<std::size_t>(s.front.idAt(k))].fillDistance = m;
        }
    }
}

}  // namespace velidor
