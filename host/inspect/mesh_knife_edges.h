// Knife edges across gaps the voxel grid cannot hold: a slot or groove
// narrower than about a voxel may keep no empty voxel, so the probe from the
// voxel surface misses it; these are found between the mesh's own faces.
#ifndef VELIDOR_HOST_INSPECT_MESH_KNIFE_EDGES_H
#define VELIDOR_HOST_INSPECT_MESH_KNIFE_EDGES_H

#include <vector>

#include "grid/voxelize.h"
#include "read/part_mesh.h"

namespace velidor::host {

struct MeshKnifeEdges {
    double limit = 0.0;             // mm, widest gap looked for
    std::vector<unsigned int> ids;  // part voxels behind a face across such a gap, in id order
    std::vector<float> widths;      // per id, the narrowest gap found, mm
    long long samples = 0;          // points cast from
};

// Inputs: mesh (wound outward, in the grid's frame), part, limit (mm; gaps
// wider than this are left to the voxel probe). Output: for points every
// half voxel over each face that has a facing face (normals more than 120
// degrees apart) in front of it, the distance along the face's normal to the
// nearest facing face, when it is above zero and at most limit, given to the
// first part voxel within one voxel edge behind the point. Triangles are
// binned in cubes of two limits, so only near ones are tested. threads:
// workers (0: the cores the process may use, at most 8).
MeshKnifeEdges findMeshKnifeEdges(const PartMesh& mesh, const VoxelPart& part, double limit, int threads = 0);

}  // namespace velidor::host

#endif
