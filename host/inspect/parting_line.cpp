/*
 * Finds where the faces turned towards a pull end, as chains of mesh edges. One pass marks those
 * faces and records their directed edges, a second keeps the edges with no marked face across
 * them, and a walk then joins these head to tail into loops. The second pass needs the first one
 * complete, because the face across an edge may come later in the mesh. It relies on neighbouring
 * faces being wound alike, so that a shared edge runs in opposite senses.
 */
#include "inspect/parting_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace velidor::host {

namespace {

// The start goes in the high 32 bits and the end in the low ones, so 1 to 2 and 2 to 1 get
// different keys. The casts through 32 unsigned bits stop a negative end from spilling into the
// start's half.
std::uint64_t edgeKey(int from, int to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

bool facesPull(const PartMesh& mesh, int t, const std::array<double, 3>& pull) {
    const double* a = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t])];
    const double* b = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 1])];
    const double* c = &mesh.coords[3 * static_cast<std::size_t>(mesh.triangles[3 * t + 2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has no normal to compare, so it counts as not facing the pull.
    if (!(length > 0.0)) return false;
    // With pull of unit length the quotient is the sine of the face's draft: a wall leaning by 1
    // degree gives about 0.0175 and passes, an upright one gives 0 and does not.
    return (n[0] * pull[0] + n[1] * pull[1] + n[2] * pull[2]) / length > kPartingFacingLimit;
}

double distance(const PartMesh& mesh, int a, int b) {
    const double* p = &mesh.coords[3 * static_cast<std::size_t>(a)];
    const double* q = &mesh.coords[3 * static_cast<std::size_t>(b)];
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

}  // namespace

PartingLine findPartingLine(const PartMesh& mesh, const std::array<double, 3>& pull) {
    const int triangles = mesh.triangleCount();
    const int vertices = mesh.vertexCount();
    std::vector<char> up(static_cast<std::size_t>(triangles), 0);
    std::unordered_map<std::uint64_t, int> upEdges;  // directed edge of a face along pull -> its face
    upEdges.reserve(static_cast<std::size_t>(triangles));
    for (int t = 0; t < triangles; ++t) {
        bool valid = true;
        for (int k = 0; k < 3; ++k) valid = valid && mesh.triangles[3 * t + k] >= 0 && mesh.triangles[3 * t + k] < vertices;
        if (!valid || !facesPull(mesh, t, pull)) continue;
        up[t] = 1;
        for (int k = 0; k < 3; ++k) upEdges[edgeKey(mesh.triangles[3 * t + k], mesh.triangles[3 * t + (k + 1) % 3])] = t;
    }
    // A boundary edge runs in an up face's winding with no up face across it.
    std::unordered_multimap<int, int> next;  // vertex -> the ends of boundary edges leaving it
    std::vector<std::pair<int, int>> boundary;
    for (int t = 0; t < triangles; ++t) {
        if (!up[t]) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = mesh.triangles[3 * t + k], b = mesh.triangles[3 * t + (k + 1) % 3];
            // For up faces (0, 1, 2) and (0, 2, 3), edge 2 to 0 finds 0 to 2 and is dropped, as is
            // its twin; the other four edges remain and form one loop.
            if (upEdges.count(edgeKey(b, a)) == 0) {
                next.emplace(a, b);
                boundary.emplace_back(a, b);
            }
        }
    }
    std::unordered_map<std::uint64_t, char> used;
    used.reserve(boundary.size());
    PartingLine line;
    for (const auto& [start, second] : boundary) {
        if (used[edgeKey(start, second)]) continue;
        PartingLoop loop;
        loop.vertices.push_back(start);
        int at = start, to = second;
        // Each boundary edge is taken once, so the walk ends within their count.
        while (true) {
            used[edgeKey(at, to)] = 1;
            loop.length += distance(mesh, at, to);
            // The first return to the start closes the loop. Other boundary edges leaving that
            // vertex stay unused and begin loops of their own.
            if (to == start) break;
            loop.vertices.push_back(to);
            at = to;
            int following = -1;
            const auto range = next.equal_range(at);
            // Where several unused edges leave a vertex the one with the lowest end id is
            // followed, so the loops do not depend on the hash table's order.
            for (auto it = range.first; it != range.second; ++it)
                if (!used[edgeKey(at, it->second)] && (following < 0 || it->second < following)) following = it->second;
            if (following < 0) {
                loop.closed = false;
                break;
            }
            to = following;
        }
        // Loops that ended open count towards the total as well.
        line.length += loop.length;
        line.loops.push_back(std::move(loop));
    }
    std::stable_sort(line.loops.begin(), line.loops.end(), [](const PartingLoop& a, const PartingLoop& b) {
        if (a.length != b.length) return a.length > b.length;
        return a.vertices.front() < b.vertices.front();
    });
    return line;
}

}  // namespace velidor::host
