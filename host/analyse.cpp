#include "analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "VelidorInteractiveSolver.h"
#include "extent.h"
#include "fill_run.h"
#include "materials.h"
#include "text_format.h"
#include "read_part.h"
#include "fixtures/sample_part.h"
#include "sphere_thickness.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

void readThickness(Results& r, api::MouldingInspectors* inspectors) {
    using Ids = std::vector<unsigned int> (*)(api::MouldingInspectors*);
    struct Class {
        const char* name;
        Ids ids;
    };
    const Class classes[7] = {{"far too thin", api::GetFarTooThinVoxelsIDs},
                              {"too thin", api::GetTooThinVoxelsIDs},
                              {"too thick", api::GetTooThickVoxelsIDs},
                              {"far too thick", api::GetFarTooThickVoxelsIDs},
                              {"extremely thin", api::GetExtermeThinVoxelsIDs},
                              {"extremely thick", api::GetExtremeThickVoxelsIDs},
                              {"outside nominal band", api::GetLargeWallVariationVoxelsIDs}};
    for (const Class& c : classes) {
        VoxelList list;
        list.name = c.name;
        list.ids = c.ids(inspectors);
        list.extent = voxelExtent(r.part.grid, list.ids);
        r.thicknessClasses.push_back(std::move(list));
    }
}

// The part's own sample housing, so the program shows something without a file.
PartMesh sampleHousingMesh() {
    const sample::SamplePart part = sample::makeHousing(200, 160, 120, 0.25, true);
    PartMesh mesh;
    mesh.coords = part.vertexCoords;
    mesh.triangles = part.triangleVertexIds;
    return mesh;
}

int workerThreads(const Options& options) {
    if (options.threads > 0) return options.threads;
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

}  // namespace

Results analysePart(const Options& options, Progress& progress) {
    Results r;
    if (findResin(options.material) == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.source = options.input.empty() ? "built-in sample housing" : options.input;

    progress.begin("reading");
    r.mesh = options.input.empty() ? sampleHousingMesh() : readPart(options.input, options.unitScale);
    r.topology = inspectTopology(r.mesh);
    if (!r.topology.closed())
        progress.warn(r.source + format(": open mesh (%.0f edges with one triangle, %.0f with more than two); "
                                        "inside decided by ray votes",
                                        static_cast<double>(r.topology.openEdges),
                                        static_cast<double>(r.topology.overusedEdges)));
    if (r.topology.misorientedEdges > 0)
        progress.warn(r.source + format(": %.0f edges join triangles of opposite winding",
                                        static_cast<double>(r.topology.misorientedEdges)));
    if (r.topology.signedVolume < 0.0) {
        progress.warn(r.source + ": the mesh is wound inward; reversed");
        reverseWinding(r.mesh);
        r.topology.signedVolume = -r.topology.signedVolume;
    }
    meshBounds(r.mesh, r.meshLo, r.meshHi);

    const GridPlan plan = planGrid(r.source, r.meshLo, r.meshHi, options.voxelSize, options.voxelBudget,
                                   options.memoryMb * 1024.0 * 1024.0);
    progress.begin("voxelizing");
    r.part = voxelize(r.mesh, plan, r.topology.closed(), progress);
    if (r.part.partVoxelCount == 0)
        throw InputError(r.source + ": not a closed surface: it encloses no volume at " +
                         format("%g mm voxels", plan.voxelSize));
    const GridPlan& g = r.part.grid;
    r.voxelVolume = r.part.partVoxelCount * g.voxelSize * g.voxelSize * g.voxelSize;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        const int dims[3] = {g.gridX, g.gridY, g.gridZ};
        std::vector<unsigned char> column(static_cast<std::size_t>(dims[u]) * dims[w], 0);
        std::size_t covered = 0;
        for (std::size_t id = 0; id < r.part.voxels.size(); ++id) {
            if (r.part.voxels[id] == kOutsideByte) continue;
            const std::array<std::size_t, 3> c = g.coordinates(id);
            unsigned char& seen = column[c[u] + dims[u] * c[w]];
            covered += seen == 0;
            seen = 1;
        }
        r.projectedArea[axis] = covered * g.voxelSize * g.voxelSize;
    }

    progress.begin("wall thickness");
    r.thickness = sphereThickness(r.part.voxels, r.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                  workerThreads(options));
    {
        std::vector<float> values;
        values.reserve(r.part.partVoxelCount);
        float lo = std::numeric_limits<float>::max(), hi = -1.0f;
        for (std::size_t id = 0; id < r.thickness.size(); ++id) {
            if (r.part.voxels[id] == kOutsideByte) continue;
            const float t = r.thickness[id];
            values.push_back(t);
            if (t < lo) lo = t, r.thinnestId = static_cast<unsigned int>(id);
            if (t > hi) hi = t, r.thickestId = static_cast<unsigned int>(id);
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        r.nominalThickness = values[values.size() / 2];
        std::nth_element(values.begin(), values.begin() + values.size() / 50, values.end());
        r.thinnestWall = values[values.size() / 50];
        if (r.thinnestWall < 3.0 * g.voxelSize)
            progress.warn(format("the thinnest walls (%.3g mm) span fewer than three voxels of %g mm; "
                                 "use a smaller --voxel for reliable results",
                                 r.thinnestWall, g.voxelSize));
    }

    progress.begin("inspections");
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, r.part.voxels, origin, g.voxelSize, r.mesh.triangleCount(),
                                    r.mesh.vertexCount(), r.mesh.triangles.data(), r.mesh.coords.data());
    if (inspectors == nullptr) throw InputError(r.source + ": the library refused the part's grid or mesh");
    const float t = r.nominalThickness;
    r.limits = {0.5f * t, 0.8f * t, 1.3f * t, 2.0f * t, 0.3f * t, 3.0f * t, 0.2f};
    const std::size_t layer = static_cast<std::size_t>(g.gridX) * g.gridY;
    for (std::size_t id = layer; id + layer < r.part.voxels.size(); ++id) r.examinedVoxels += r.part.voxels[id] >= 240;
    api::InspectThickness(inspectors, r.thickness.data(), r.limits[0], r.limits[1], r.limits[3], r.limits[2],
                          r.limits[4], r.limits[5], t, r.limits[6], false);
    readThickness(r, inspectors);
    progress.percent(25);

    api::InspectDraftAngle(inspectors, r.draftThresholdDegrees);
    for (int axis = 0; axis < 3; ++axis) {
        const int count = std::max(api::GetLowDraftAngleCount(inspectors, axis), 0);
        r.lowDraftTriangles[axis].resize(count);
        r.lowDraftMeasures[axis].resize(count);
        if (count > 0) {
            api::GetLowDraftAngleTriIds(inspectors, axis, r.lowDraftTriangles[axis].data());
            api::GetLowDraftAngleAngles(inspectors, axis, r.lowDraftMeasures[axis].data());
        }
        r.lowDraftPercent[axis] = api::GetLowDraftAnglePrecentage(inspectors, axis);
        for (const unsigned int tri : r.lowDraftTriangles[axis]) {
            if (tri >= static_cast<unsigned int>(r.mesh.triangleCount())) continue;
            for (int k = 0; k < 3; ++k)
                grow(r.lowDraftExtent[axis], &r.mesh.coords[3 * static_cast<std::size_t>(r.mesh.triangles[3 * tri + k])], 0.0);
        }
    }
    progress.percent(50);

    api::InspectUndercuts(inspectors);
    for (int axis = 0; axis < 3; ++axis) {
        r.undercuts[axis].name = std::string("pull ") + "xyz"[axis];
        r.undercuts[axis].ids = api::GetUndercutVoxelIDs(inspectors, axis);
        r.undercuts[axis].extent = voxelExtent(g, r.undercuts[axis].ids);
    }
    double percentages[3] = {0, 0, 0};
    api::GetUndercutPrecentage(inspectors, percentages);
    for (int axis = 0; axis < 3; ++axis) r.undercutPercent[axis] = percentages[axis];
    progress.percent(75);

    r.knifeThreshold = 2.0 * g.voxelSize;
    api::InspectKnifeEdges(inspectors, r.knifeThreshold);
    r.knifeEdges.name = "knife edges";
    r.knifeEdges.ids = api::GetKnifeEdgeIDs(inspectors);
    r.knifeWidths.assign(std::max(api::GetKnifeEdgesCount(inspectors), 0), 0.0f);
    if (!r.knifeWidths.empty()) api::GetKnifeEdgeValues(inspectors, r.knifeWidths.data());
    r.knifeWidths.resize(r.knifeEdges.ids.size(), 0.0f);
    r.knifeEdges.extent = voxelExtent(g, r.knifeEdges.ids);
    api::ReleaseMouldingInspectors(inspectors);

    runFillAndWeldLines(r, options, progress);
    r.steps = progress.steps();
    r.warnings = progress.warnings();
    return r;
}

}  // namespace velidor::host
