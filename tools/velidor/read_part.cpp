/*
 * Reads a mesh file through Assimp into one welded, indexed triangle mesh. readPart checks and
 * imports the file, collect walks the node tree applying transforms and the unit scale, and
 * VertexWelder gives equal positions the same id. Problems with the file are thrown as InputError
 * with the path in front.
 */
#include "read_part.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <array>
#include <cmath>
#include <fstream>
#include <map>

namespace velidor::host {

namespace {

// Joins vertices by exact coordinates across all meshes of the file, so that
// seams between meshes and the per-facet vertices of STL close up.
class VertexWelder {
public:
    // Keeps a reference, so the mesh must outlive the welder. Ids match positions in coords only
    // while vertices are added through this class.
    explicit VertexWelder(PartMesh& mesh) : mesh_(mesh) {}

    int add(double x, double y, double z) {
        // Keys must be finite: a NaN has no order and would break the map. There is no tolerance,
        // so points that differ in the last bit stay apart.
        const std::array<double, 3> key{x, y, z};
        auto found = ids_.find(key);
        if (found != ids_.end()) return found->second;
        const int id = mesh_.vertexCount();
        mesh_.coords.insert(mesh_.coords.end(), {x, y, z});
        ids_.emplace(key, id);
        return id;
    }

private:
    PartMesh& mesh_;
    std::map<std::array<double, 3>, int> ids_;
};

void collect(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, double unitScale,
             VertexWelder& welder, PartMesh& mesh) {
    // The parent transform is applied after the node's own. A mesh used by two nodes is collected
    // twice, once in each place.
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& source = *scene.mMeshes[node.mMeshes[m]];
        std::vector<int> ids(source.mNumVertices);
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D p = transform * source.mVertices[v];
            // Scaling comes before welding; with unitScale 25.4, a coordinate of 2 becomes 50.8.
            const double x = p.x * unitScale, y = p.y * unitScale, z = p.z * unitScale;
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                // The slot is kept as -1 so that ids still lines up with the file's vertex
                // indices. Only triangles using this vertex are dropped.
                ids[v] = -1;
                continue;
            }
            ids[v] = welder.add(x, y, z);
        }
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines carry no surface
            int t[3];
            bool valid = true;
            for (int k = 0; k < 3; ++k) {
                const unsigned index = face.mIndices[k];
                t[k] = index < ids.size() ? ids[index] : -1;
                valid = valid && t[k] >= 0;
            }
            // Welding can merge two corners of a thin triangle, which then has no area. Its
            // vertices stay in coords.
            if (!valid || t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
            mesh.triangles.insert(mesh.triangles.end(), {t[0], t[1], t[2]});
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        collect(scene, *node.mChildren[c], transform, unitScale, welder, mesh);
}

}  // namespace

PartMesh readPart(const std::string& path, double unitScale) {
    {
        std::ifstream probe(path, std::ios::binary | std::ios::ate);
        if (!probe) throw InputError(path + ": cannot open the file");
        // The file was opened at its end, so tellg gives the size, or -1 on failure.
        if (probe.tellg() <= 0) throw InputError(path + ": the file is empty");
    }
    // The importer owns the scene, so it has to live until collect has copied the data.
    Assimp::Importer importer;
    // Points and lines are split off and dropped; polygons become triangles.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        std::string reason = importer.GetErrorString();
        // Line breaks become spaces to keep the error message on one line.
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        throw InputError(path + ": not a readable mesh file (" + (reason.empty() ? "unknown format" : reason) + ")");
    }
    PartMesh mesh;
    VertexWelder welder(mesh);
    collect(*scene, *scene->mRootNode, aiMatrix4x4(), unitScale, welder, mesh);
    if (mesh.triangles.empty()) throw InputError(path + ": the file holds no triangles");
    return mesh;
}

}  // namespace velidor::host
