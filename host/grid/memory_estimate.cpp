#include "grid/memory_estimate.h"

#include <algorithm>

namespace velidor::host {

double runMemoryBytes(double gridVoxels, double triangles) {
    const double inspections = kInspectionBytesPerGridVoxel * gridVoxels + kInspectionBytesPerTriangle * triangles;
    const double weldLines = kWeldBytesPerGridVoxel * gridVoxels + kWeldBytesPerTriangle * triangles;
    return kRunBaseBytes + std::max(inspections, weldLines);
}

}  // namespace velidor::host
