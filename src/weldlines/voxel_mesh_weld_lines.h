// VoxelMeshWeldLines: the weld-line finder's handle and its results.
#ifndef VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H
#define VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H

class VoxelMeshWeldLines {};

#endif  // VELIDOR_WELDLINES_VOXEL_MESH_WELD_LINES_H
