// Knife edges probed from the part's voxel surface, so that the result
// depends on the surface's shape and the grid, not on how the file was
// triangulated.
#ifndef VELIDOR_HOST_KNIFE_EDGES_H
#define VELIDOR_HOST_KNIFE_EDGES_H

#include <vector>

#include "grid/voxelize.h"
#include "read/part_mesh.h"

namespace velidor::host {

// Default gap below which the mould steel between two faces is a knife edge.
constexpr double kDefaultKnifeMm = 0.5;
// The probe resolves no gap below this many voxel edges.
constexpr double kMinKnifeVoxels = 2.0;

struct KnifeEdges {
    double threshold = 0.0;         // mm, the gap width looked for
    double stepLength = 0.0;        // mm, the library's march step
    std::vector<unsigned int> ids;  // surface voxels facing a gap no wider than threshold
    std::vector<float> widths;      // per id, the narrowest such gap to within half a step, mm
    long long droppedNoGap = 0;     // hits of a single step that crossed no empty voxel
};

// Inputs: voxelSize (mm), threshold (mm). Output: the library's march step
// for that threshold, stepCount = floor(threshold / voxelSize) + 1 steps of
// threshold / stepCount.
double knifeStepLength(double voxelSize, double threshold);

// Inputs: voxelSize, stepLength (mm). Output: how far (mm) voxelFaceMesh sets
// a face's probe point back into its voxel: between one and two steps, under
// one voxel edge.
double knifeSetback(double voxelSize, double stepLength);

// Inputs: part, axis 0..2, side (+1 or -1), stepLength (mm).
// Output: one small triangle per voxel face of the part that looks along
// side * axis into empty space, facing outward and set back into its voxel
// so that the library's march leaves the voxel in its second step (it skips
// the first) and reads every empty voxel in front of the face.
PartMesh voxelFaceMesh(const VoxelPart& part, int axis, int side, double stepLength);

// Inputs: part, threshold (mm, at least kMinKnifeVoxels voxel edges).
// Output: the knife edges found by the library's probe from every voxel face
// of the part, one entry per surface voxel with its narrowest gap, in voxel
// id order, without hits that crossed no empty voxel. The library marches
// threshold + one voxel edge, so that the setback costs no reach.
KnifeEdges findKnifeEdges(const VoxelPart& part, double threshold);

}  // namespace velidor::host

#endif
