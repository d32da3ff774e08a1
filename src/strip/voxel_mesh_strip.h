// VoxelMeshStrip: the fill solver's handle over a voxel grid.
#ifndef VELIDOR_STRIP_VOXEL_MESH_STRIP_H
#define VELIDOR_STRIP_VOXEL_MESH_STRIP_H

#include "strip/mesh_to_strip.h"

class VoxelMeshStrip : public MeshToStrip {
public:
    ~VoxelMeshStrip() override = default;
};

#endif  // VELIDOR_STRIP_VOXEL_MESH_STRIP_H
