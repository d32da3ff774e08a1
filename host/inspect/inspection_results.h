// What the moulding inspections hand on: low-draft faces and undercut voxels
// per pull axis, and knife edges.
#ifndef VELIDOR_HOST_INSPECT_INSPECTION_RESULTS_H
#define VELIDOR_HOST_INSPECT_INSPECTION_RESULTS_H

#include <array>
#include <vector>

#include "grid/extent.h"
#include "grid/voxel_list.h"

namespace velidor::host {

struct DraftResult {
    double thresholdDegrees = 1.0;
    std::array<std::vector<unsigned int>, 3> triangles;  // low-draft triangles per axis
    std::array<std::vector<float>, 3> measures;          // parallel to triangles
    std::array<double, 3> percent{};                     // share of the surface area
    std::array<Extent, 3> extent;
};

struct UndercutResult {
    std::array<VoxelList, 3> voxels;  // per pull axis
    std::array<double, 3> percent{};
};

struct KnifeEdgeResult {
    double threshold = 0.0;        // mm
    bool defaultThreshold = true;  // no --knife given
    double stepLength = 0.0;       // mm, the width of one probe step
    long long droppedNoGap = 0;    // probe hits that crossed no empty voxel, not reported
    double meshLimit = 0.0;        // mm, gaps below this are also looked for between the mesh's faces
    long long fromMesh = 0;        // voxels whose width came from the mesh's faces
    long long onlyFromMesh = 0;    // of them, voxels the probe from the voxel surface did not find
    VoxelList edges;
    std::vector<float> widths;  // parallel to edges.ids, mm
};

}  // namespace velidor::host

#endif
