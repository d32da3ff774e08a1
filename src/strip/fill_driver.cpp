#include "strip/fill_driver.h"

#include <limits>

#include "strip/fill_front.h"
#include "strip/seed_front.h"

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
    const int voxelCount = s.grid.voxelCount;
    s.front.reserve(static_cast<std::size_t>(s.partVoxelCount < voxelCount ? s.partVoxelCount : voxelCount) + 1);
    seedGates(s, gates, gateValueCount);
    if (s.front.empty()) seedFallback(s);

    // Distances are in voxel edges. A segment closes once the front has gone
    // minimumAdvance plus one edge per segment beyond the last close, but never
    // more than twiceReference.
    const double minimumAdvance = s.referenceThickness > 3.0 ? s.referenceThickness : 3.0;  // 3 also for NaN
    const double twiceReference = 2.0 * s.referenceThickness;
    const int fewVoxels = s.partVoxelCount / 128;  // a segment of more may close on a one-edge advance
    const double step = timePerVoxel(s.injectionTime, s.partVoxelCount);
    const double edge = s.voxelSize;
    s.segments.clear();
    s.remainingTime = s.injectionTime;
    float frontDistance = 0.0f;                   // largest fillDistance taken so far
    float closedDistance = 0.0f;                  // frontDistance when the last segment closed
    double closeDistance = 2.0 * minimumAdvance;  // frontDistance beyond which this segment closes
    int segmentVoxels = 0;                        // voxels taken since the last close
    double sumSquares = 0.0;                      // of their thicknesses
    double sumCubes = 0.0;
    int lastCovered = 0;
    int nextOrder = 0;
    ProjectionMask& mask = s.projectionMask;

    while (!s.front.empty()) {
        const FrontNode node = s.front.pop();
        const std::int32_t id = node.voxelId;
        s.remainingTime = s.remainingTime - step;
        const VoxelFill& v = s.voxelFill[static_cast<std::size_t>(id)];
        if (v.fillDistance > frontDistance) frontDistance = v.fillDistance;
        expandFrom(s, id);
        mask.markCovered(id);
        if (segmentVoxels < std::numeric_limits<int>::max()) ++segmentVoxels;
        const double h = v.thickness;
        sumSquares = sumSquares + h * h;
        sumCubes = sumCubes + h * h * h;
        if (nextOrder < s.partVoxelCount) s.fillOrder[static_cast<std::size_t>(nextOrder++)] = id;

        const float advance = frontDistance - closedDistance;
        if (sumCubes > 0.0 && (static_cast<double>(frontDistance) > closeDistance ||
                               (segmentVoxels > fewVoxels && advance > 1.0f) || s.front.empty())) {
            const double meanThickness = sumCubes / sumSquares;  // cube-weighted
            const double volume = segmentVoxels * edge * edge * edge;
            const double advanceLength = static_cast<double>(advance) * edge;
            double length = advanceLength > 0.5 * edge ? advanceLength : 0.5 * edge;
            double width = volume / (length * meanThickness);
            if (meanThickness > width) {
                length = volume / meanThickness / meanThickness;
                width = meanThickness;
            }
            const double area = static_cast<double>(mask.coveredCount - lastCovered) * edge * edge;
            s.segments.push_back(StripSegment{static_cast<double>(s.voxelFill[static_cast<std::size_t>(id)].fillCost),
                                              length, width, meanThickness, area});
            segmentVoxels = 0;
            sumSquares = 0.0;
            sumCubes = 0.0;
            closedDistance = frontDistance;
            lastCovered = mask.coveredCount;
            const double segmentCount = static_cast<double>(s.segments.size());
            if (twiceReference > segmentCount + minimumAdvance) {
                const float grown = static_cast<float>(s.segments.size()) + frontDistance;  // in single precision
                closeDistance = static_cast<double>(grown) + minimumAdvance;
            } else {
                closeDistance = static_cast<double>(frontDistance) + twiceReference;
            }
            for (std::size_t k = 0; k < s.front.size(); ++k)
                s.voxelFill[static_cast<std::size_t>(s.front.idAt(k))].fillDistance = frontDistance;
        }
    }
}

}  // namespace velidor
