/*
 * Sums a fixed base, the costlier of two steps and a surcharge per extra worker.
 */
#include "grid/memory_estimate.h"

#include <algorithm>

namespace velidor::host {

double runMemoryBytes(double gridVoxels, double triangles, int workers) {
    const double inspections = kInspectionBytesPerGridVoxel * gridVoxels + kInspectionBytesPerTriangle * triangles;
    const double weldLines = kWeldBytesPerGridVoxel * gridVoxels + kWeldBytesPerTriangle * triangles;
    // The clamp keeps a single worker from lowering the sum; 8 workers add 6 * 15 = 90 MiB.
    return kRunBaseBytes + std::max(inspections, weldLines) + kBytesPerExtraWorker * std::max(workers - 2, 0);
}

}  // namespace velidor::host
