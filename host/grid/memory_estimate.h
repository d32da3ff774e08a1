// What a whole run needs at its peak, known before anything is allocated.
#ifndef VELIDOR_HOST_GRID_MEMORY_ESTIMATE_H
#define VELIDOR_HOST_GRID_MEMORY_ESTIMATE_H

namespace velidor::host {

// The run peaks in one of two steps, as measured on the sample housing and a
// hinge-like part at 6, 16, 64 and 128 million voxels. Both keep the voxel
// bytes, the wall thickness and the program itself.
// The inspections beside the library's fill: the fill's arrays per grid voxel,
// the mesh inspections' per triangle.
constexpr double kInspectionBytesPerGridVoxel = 20.0;
constexpr double kInspectionBytesPerTriangle = 350.0;
// The weld lines beside the pressure and the estimates: the fill order's
// positions, the fill's and the pressure's per part voxel arrays (about a
// quarter of the grid), the sink marks' distances; the mesh and its topology.
constexpr double kWeldBytesPerGridVoxel = 23.0;
constexpr double kWeldBytesPerTriangle = 50.0;
// The program itself, its libraries and its threads' first allocations.
constexpr double kRunBaseBytes = 100.0 * 1024.0 * 1024.0;
// Each worker thread past two: its own malloc arena keeps what its share of
// the parallel steps freed (measured at 8 threads against 2).
constexpr double kBytesPerExtraWorker = 15.0 * 1024.0 * 1024.0;

// Inputs: grid voxels, mesh triangles, the run's worker threads. Output: bytes
// the run needs at its peak.
double runMemoryBytes(double gridVoxels, double triangles, int workers = 2);

}  // namespace velidor::host

#endif
