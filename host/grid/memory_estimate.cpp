#include "grid/memory_estimate.h"

namespace velidor::host {

double runMemoryBytes(double gridVoxels, double triangles) {
    return kRunBaseBytes + kRunBytesPerGridVoxel * gridVoxels + kRunBytesPerTriangle * triangles;
}

}  // namespace velidor::host
