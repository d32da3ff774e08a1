// What a whole run needs at its peak, known before anything is allocated.
#ifndef VELIDOR_HOST_GRID_MEMORY_ESTIMATE_H
#define VELIDOR_HOST_GRID_MEMORY_ESTIMATE_H

namespace velidor::host {

// Per grid voxel at the run's peak, as measured on the sample housing and a
// hinge-like part at 6 and 16 million voxels: the voxel byte and wall
// thickness the whole run keeps, and at the peak (the fill's pressure and the
// weld lines, with the estimates beside them) the library's fill arrays, the
// host's per-voxel positions of the fill order, the fronts' directions of the
// meeting lines and the cooling wall's and sink marks' per-voxel arrays.
constexpr double kRunBytesPerGridVoxel = 50.0;
// Per triangle: the mesh, its topology and the voxelizer's crossings.
constexpr double kRunBytesPerTriangle = 50.0;
// The program itself, its libraries and its threads' first allocations.
constexpr double kRunBaseBytes = 60.0 * 1024.0 * 1024.0;

// Inputs: grid voxels, mesh triangles. Output: bytes the run needs at its peak.
double runMemoryBytes(double gridVoxels, double triangles);

}  // namespace velidor::host

#endif
