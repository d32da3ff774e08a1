// Closedness and orientation of a part mesh.
#ifndef VELIDOR_TOOLS_VELIDOR_MESH_TOPOLOGY_H
#define VELIDOR_TOOLS_VELIDOR_MESH_TOPOLOGY_H

#include "read/part_mesh.h"

namespace velidor::host {

struct MeshTopology {
    long long openEdges = 0;          // edges used by one triangle only
    long long overusedEdges = 0;      // edges used by more than two triangles
    long long misorientedEdges = 0;   // edges whose two triangles run the same way along them
    double signedVolume = 0.0;        // mm^3, positive when wound outward
    bool closed() const { return openEdges == 0 && overusedEdges == 0; }
};

// Input: mesh. Output: its edge counts and the signed volume enclosed.
MeshTopology inspectTopology(const PartMesh& mesh);

// Input/Output: mesh, every triangle reversed in place.
void reverseWinding(PartMesh& mesh);

// Input: mesh. Output: minimum corner (lo) and maximum corner (hi) in mm.
void meshBounds(const PartMesh& mesh, double lo[3], double hi[3]);

}  // namespace velidor::host

#endif
