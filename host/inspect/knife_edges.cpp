#include "inspect/knife_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "VelidorInteractiveSolver.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

double knifeStepLength(double voxelSize, double threshold) {
    const int stepCount = static_cast<int>(threshold / voxelSize) + 1;
    return threshold / stepCount;
}

double knifeSetback(double voxelSize, double stepLength) {
    const double step = std::min(stepLength / voxelSize, 1.0);
    return 0.5 * (step + std::min(2.0 * step, 1.0)) * voxelSize;
}

PartMesh voxelFaceMesh(const VoxelPart& part, int axis, int side, double stepLength) {
    const GridPlan& g = part.grid;
    const double s = g.voxelSize;
    const double setback = knifeSetback(s, stepLength);
    const double h = 0.25 * s;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const long offset = side > 0 ? static_cast<long>(axis == 0 ? 1 : axis == 1 ? g.gridX : g.layerSize())
                                 : -static_cast<long>(axis == 0 ? 1 : axis == 1 ? g.gridX : g.layerSize());
    PartMesh mesh;
    for (std::size_t id = 0; id < part.voxels.size(); ++id) {
        // Part voxels never touch the grid border, so the neighbour exists.
        if (part.voxels[id] == kOutsideByte || part.voxels[id + offset] != kOutsideByte) continue;
        const std::array<double, 3> c = g.centre(id);
        std::array<double, 3> corner[3];
        for (auto& p : corner) p = c;
        const double plane = c[axis] + side * (0.5 * s - setback);
        // Centroid at the face's centre; (p1 - p0) x (p2 - p0) along side * axis.
        const double du[3] = {-h, h, 0.0}, dv[3] = {-h, -h, 2.0 * h};
        const int order[3] = {0, side > 0 ? 1 : 2, side > 0 ? 2 : 1};
        for (int k = 0; k < 3; ++k) {
            corner[k][axis] = plane;
            corner[k][u] = c[u] + du[order[k]];
            corner[k][v] = c[v] + dv[order[k]];
        }
        for (const auto& p : corner) {
            mesh.triangles.push_back(mesh.vertexCount());
            mesh.coords.insert(mesh.coords.end(), p.begin(), p.end());
        }
    }
    return mesh;
}

KnifeEdges findKnifeEdges(const VoxelPart& part, double threshold) {
    const GridPlan& g = part.grid;
    KnifeEdges result;
    result.threshold = threshold;
    // The march starts set back into the voxel: one voxel edge more keeps its reach at threshold.
    const double marchThreshold = threshold + g.voxelSize;
    result.stepLength = knifeStepLength(g.voxelSize, marchThreshold);
    const double setback = knifeSetback(g.voxelSize, result.stepLength);
    // Narrowest gap per voxel over the six face directions, each probed in a run of its own.
    std::unordered_map<unsigned int, float> narrowest;  // knife edges are few: by voxel id
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    std::vector<unsigned char> voxels = part.voxels;
    for (int axis = 0; axis < 3; ++axis)
        for (const int side : {-1, 1}) {
            PartMesh faces = voxelFaceMesh(part, axis, side, result.stepLength);
            if (faces.triangleCount() == 0) continue;
            api::MouldingInspectors* inspectors =
                api::InitMouldingInspectors(gridSize, voxels, origin, g.voxelSize, faces.triangleCount(),
                                            faces.vertexCount(), faces.triangles.data(), faces.coords.data());
            if (inspectors == nullptr) continue;
            api::InspectKnifeEdges(inspectors, marchThreshold);
            const std::vector<unsigned int> ids = api::GetKnifeEdgeIDs(inspectors);
            std::vector<float> widths(ids.size());
            if (!ids.empty()) api::GetKnifeEdgeValues(inspectors, widths.data());
            api::ReleaseMouldingInspectors(inspectors);
            for (std::size_t k = 0; k < ids.size(); ++k) {
                if (ids[k] >= g.voxelCount()) continue;
                // One step is a hit in the voxel next door: no empty voxel was crossed.
                if (widths[k] <= result.stepLength * (1.0 + 1e-6)) {
                    ++result.droppedNoGap;
                    continue;
                }
                // The library's width, (gaps + 1) steps, puts the face's far side between the last
                // empty position and the hit, (gaps + 2) steps from the start: take the middle.
                const double gap = static_cast<double>(widths[k]) + 0.5 * result.stepLength - setback;
                if (gap > threshold) continue;
                const auto [at, added] = narrowest.emplace(ids[k], static_cast<float>(gap));
                if (!added && gap < at->second) at->second = static_cast<float>(gap);
            }
        }
    std::vector<std::pair<unsigned int, float>> found(narrowest.begin(), narrowest.end());
    std::sort(found.begin(), found.end());
    for (const auto& [id, width] : found) {
        result.ids.push_back(id);
        result.widths.push_back(width);
    }
    return result;
}

}  // namespace velidor::host
