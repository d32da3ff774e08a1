/*
 * Judges a triangle mesh by its vertex indices alone: two triangles are neighbours only if they
 * name the same two vertices, so points must be joined beforehand. One pass collects edges and
 * volume, and sorting the edges then lets each be counted. Winding and bounds are handled
 * separately.
 */
#include "read/mesh_topology.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace velidor::host {

MeshTopology inspectTopology(const PartMesh& mesh) {
    MeshTopology topology;
    // Each directed edge as (low, high, direction); sorting groups the uses of an edge.
    struct Edge {
        int a, b;
        bool forward;
        bool operator<(const Edge& o) const { return a != o.a ? a < o.a : b != o.b ? b < o.b : forward < o.forward; }
    };
    std::vector<Edge> edges;
    edges.reserve(mesh.triangles.size());
    const int* t = mesh.triangles.data();
    const double* p = mesh.coords.data();
    double volume = 0.0;
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const int u = t[i + k], v = t[i + (k + 1) % 3];
            edges.push_back(u < v ? Edge{u, v, true} : Edge{v, u, false});
        }
        const double* a = p + 3 * static_cast<std::size_t>(t[i]);
        const double* b = p + 3 * static_cast<std::size_t>(t[i + 1]);
        const double* c = p + 3 * static_cast<std::size_t>(t[i + 2]);
        // Six times the signed volume of the tetrahedron from the origin to the triangle. The
        // corners (1,0,0), (0,1,0), (0,0,1) add 1, so 1/6 after the division. The parts outside
        // the body cancel only if the mesh is closed.
        volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    topology.signedVolume = volume / 6.0;
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        int forward = 0;
        while (j < edges.size() && edges[j].a == edges[i].a && edges[j].b == edges[i].b) forward += edges[j++].forward;
        const std::size_t uses = j - i;
        if (uses == 1) ++topology.openEdges;
        else if (uses > 2) ++topology.overusedEdges;
        else if (forward != 1) ++topology.misorientedEdges;
        i = j;
    }
    return topology;
}

void reverseWinding(PartMesh& mesh) {
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) std::swap(mesh.triangles[i + 1], mesh.triangles[i + 2]);
}

void meshBounds(const PartMesh& mesh, double lo[3], double hi[3]) {
    for (int k = 0; k < 3; ++k) {
        // A mesh without triangles keeps these start values, so lo ends up above hi.
        lo[k] = std::numeric_limits<double>::max();
        hi[k] = std::numeric_limits<double>::lowest();
    }
    // Only vertices that a triangle uses count: stray points do not widen the grid.
    for (const int v : mesh.triangles)
        for (int k = 0; k < 3; ++k) {
            const double c = mesh.coords[3 * static_cast<std::size_t>(v) + k];
            lo[k] = std::min(lo[k], c);
            hi[k] = std::max(hi[k], c);
        }
}

}  // namespace velidor::host
