#include "read/read_part.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace velidor::host {

namespace {

// Joins vertices by exact coordinates across all meshes of the file, so that
// seams between meshes and the per-facet vertices of STL close up. The
// importer's own joining is left off: it works per mesh and is slower.
class VertexWelder {
public:
    explicit VertexWelder(PartMesh& mesh) : mesh_(mesh) {}

    int add(double x, double y, double z) {
        // -0 and +0 are one position.
        const Key key{{x + 0.0, y + 0.0, z + 0.0}};
        auto [slot, inserted] = ids_.try_emplace(key, mesh_.vertexCount());
        if (inserted) mesh_.coords.insert(mesh_.coords.end(), {key.c[0], key.c[1], key.c[2]});
        return slot->second;
    }

private:
    struct Key {
        std::array<double, 3> c;
        bool operator==(const Key& o) const { return c == o.c; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = 1469598103934665603ull;
            for (const double v : k.c) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
                h ^= h >> 29;
            }
            return static_cast<std::size_t>(h);
        }
    };
    PartMesh& mesh_;
    std::unordered_map<Key, int, Hash> ids_;
};

void collect(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, double unitScale,
             VertexWelder& welder, PartMesh& mesh) {
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& source = *scene.mMeshes[node.mMeshes[m]];
        std::vector<int> ids(source.mNumVertices);
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D p = transform * source.mVertices[v];
            const double x = p.x * unitScale, y = p.y * unitScale, z = p.z * unitScale;
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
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
            if (!valid || t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
            mesh.triangles.insert(mesh.triangles.end(), {t[0], t[1], t[2]});
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        collect(scene, *node.mChildren[c], transform, unitScale, welder, mesh);
}

}  // namespace

PartMesh readPartInProcess(const std::string& path, PartFormat format, double unitScale) {
    Assimp::Importer importer;
    // Points and lines are split off and dropped; polygons become triangles.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const unsigned steps = aiProcess_Triangulate | aiProcess_SortByPType;
    const aiScene* scene = nullptr;
    if (format == PartFormat::AsciiStl) {
        // Older CAD writes the keywords in upper case, which the reader does
        // not know; numbers and names read the same in lower case.
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        scene = importer.ReadFileFromMemory(text.data(), text.size(), steps, "stl");
    } else {
        scene = importer.ReadFile(path, steps);
    }
    if (scene == nullptr || scene->mRootNode == nullptr) {
        std::string reason = importer.GetErrorString();
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        // The importer refuses files whose meshes are empty or hold only points
        // and lines; those are readable, they just carry no surface.
        for (const char* empty : {"No meshes remaining", "invalid primitive type", "no data loaded", "no meshes"})
            if (reason.find(empty) != std::string::npos)
                throw InputError(path + ": the file holds no triangles (" + reason + ")");
        throw InputError(path + ": not a readable mesh file (" + (reason.empty() ? "unknown format" : reason) + ")");
    }
    PartMesh mesh;
    VertexWelder welder(mesh);
    collect(*scene, *scene->mRootNode, aiMatrix4x4(), unitScale, welder, mesh);
    if (mesh.triangles.empty()) throw InputError(path + ": the file holds no triangles");
    return mesh;
}

}  // namespace velidor::host
