#include "run/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "VelidorInteractiveSolver.h"
#include "grid/extent.h"
#include "fill/fill_run.h"
#include "fill/gates.h"
#include "inspect/knife_edges.h"
#include "fill/materials.h"
#include "base/text_format.h"
#include "read/read_part_safely.h"
#include "fixtures/sample_part.h"
#include "thickness/ray_thickness.h"
#include "thickness/sphere_thickness.h"
#include "thickness/thickness_figures.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

constexpr double kSmallestMouldedPartMm = 1.0;
constexpr double kLargestMouldedPartMm = 2000.0;
constexpr double kFewestNominalWallVoxels = 5.0;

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
        list.extent = voxelExtent(r.grid.part.grid, list.ids);
        r.thickness.classes.push_back(std::move(list));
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

// Moulding happens between about a millimetre and a couple of metres, and a
// wall needs a few voxels across before its thickness means anything.
void warnAboutScale(const Results& r, Progress& progress) {
    const double longest = std::max({r.read.hi[0] - r.read.lo[0], r.read.hi[1] - r.read.lo[1], r.read.hi[2] - r.read.lo[2]});
    if (longest < kSmallestMouldedPartMm || longest > kLargestMouldedPartMm)
        progress.warn(format("the part measures %.4g mm across, implausible for a moulded part (%g mm to %g m); "
                             "check the file's unit (--unit mm|cm|m|inch)",
                             longest, kSmallestMouldedPartMm, kLargestMouldedPartMm / 1000.0));
    const double voxelsAcross = r.thickness.nominal / r.grid.part.grid.voxelSize;
    if (voxelsAcross < kFewestNominalWallVoxels)
        progress.warn(format("the nominal wall (%.3g mm) spans %.1f voxels of %g mm, fewer than five; "
                             "use a smaller --voxel for reliable thickness classes",
                             static_cast<double>(r.thickness.nominal), voxelsAcross, r.grid.part.grid.voxelSize));
}

// Probed from the voxel surface, which the file's triangulation does not change.
void inspectKnifeEdges(Results& r, const Options& options, Progress& progress) {
    const GridPlan& g = r.grid.part.grid;
    const double least = kMinKnifeVoxels * g.voxelSize;
    r.knives.defaultThreshold = options.knifeMm <= 0.0;
    double threshold = r.knives.defaultThreshold ? std::max(kDefaultKnifeMm, least) : options.knifeMm;
    if (threshold < least) {
        progress.warn(format("--knife %g mm is under two voxel edges of %g mm; knife edges looked for up to %g mm",
                             options.knifeMm, g.voxelSize, least));
        threshold = least;
    }
    KnifeEdges knives = findKnifeEdges(r.grid.part, threshold);
    r.knives.threshold = knives.threshold;
    r.knives.stepLength = knives.stepLength;
    r.knives.droppedNoGap = knives.droppedNoGap;
    r.knives.edges.name = "knife edges";
    r.knives.edges.ids = std::move(knives.ids);
    r.knives.widths = std::move(knives.widths);
    r.knives.edges.extent = voxelExtent(g, r.knives.edges.ids);
}

}  // namespace

Results analysePart(const Options& options, Progress& progress) {
    Results r;
    if (findResin(options.material) == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.read.source = options.input.empty() ? "built-in sample housing" : options.input;
    r.read.unit = options.unit;

    progress.begin("reading");
    r.read.mesh = options.input.empty() ? sampleHousingMesh()
                                   : readPartSafely(options.input, options.unitScale, readLimitsFor(options.memoryMb));
    r.read.topology = inspectTopology(r.read.mesh);
    if (!r.read.topology.closed())
        progress.warn(r.read.source + format(": open mesh (%.0f edges with one triangle, %.0f with more than two); "
                                        "inside decided by ray votes",
                                        static_cast<double>(r.read.topology.openEdges),
                                        static_cast<double>(r.read.topology.overusedEdges)));
    if (r.read.topology.misorientedEdges > 0)
        progress.warn(r.read.source + format(": %.0f edges join triangles of opposite winding",
                                        static_cast<double>(r.read.topology.misorientedEdges)));
    if (r.read.topology.signedVolume < 0.0) {
        progress.warn(r.read.source + ": the mesh is wound inward; reversed");
        reverseWinding(r.read.mesh);
        r.read.topology.signedVolume = -r.read.topology.signedVolume;
    }
    meshBounds(r.read.mesh, r.read.lo, r.read.hi);

    const GridPlan plan = planGrid(r.read.source, r.read.lo, r.read.hi, options.voxelSize, options.voxelBudget,
                                   options.memoryMb * 1024.0 * 1024.0);
    progress.begin("voxelizing");
    r.grid.part = voxelize(r.read.mesh, plan, r.read.topology.closed(), progress);
    const double smallestExtent =
        std::min({r.read.hi[0] - r.read.lo[0], r.read.hi[1] - r.read.lo[1], r.read.hi[2] - r.read.lo[2]});
    if (r.grid.part.partVoxelCount == 0 && smallestExtent > 0.0 && plan.voxelSize > smallestExtent)
        throw InputError(r.read.source + format(": the voxel of %g mm is larger than the part (%g x ", plan.voxelSize,
                                           r.read.hi[0] - r.read.lo[0]) +
                         format("%g x %g mm); use a smaller --voxel", r.read.hi[1] - r.read.lo[1],
                                r.read.hi[2] - r.read.lo[2]));
    if (r.grid.part.partVoxelCount == 0)
        throw InputError(r.read.source + ": not a closed surface: it encloses no volume at " +
                         format("%g mm voxels", plan.voxelSize));
    const GridPlan& g = r.grid.part.grid;
    snapGates(options.gates, r.grid.part);  // a gate off the part is refused before the long steps
    r.grid.voxelVolume = r.grid.part.partVoxelCount * g.voxelSize * g.voxelSize * g.voxelSize;
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        const int dims[3] = {g.gridX, g.gridY, g.gridZ};
        std::vector<unsigned char> column(static_cast<std::size_t>(dims[u]) * dims[w], 0);
        std::size_t covered = 0;
        for (std::size_t id = 0; id < r.grid.part.voxels.size(); ++id) {
            if (r.grid.part.voxels[id] == kOutsideByte) continue;
            const std::array<std::size_t, 3> c = g.coordinates(id);
            unsigned char& seen = column[c[u] + dims[u] * c[w]];
            covered += seen == 0;
            seen = 1;
        }
        r.grid.projectedArea[axis] = covered * g.voxelSize * g.voxelSize;
    }

    progress.begin("wall thickness");
    r.thickness.method = options.thicknessMethod;
    if (options.thicknessMethod == "sphere")
        r.thickness.values = sphereThickness(r.grid.part.voxels, r.grid.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                      workerThreads(options));
    else
        r.thickness.values = rayThickness(r.grid.part.voxels, r.grid.part.depth, r.grid.part.nearestTriangle, r.read.mesh, g.gridX, g.gridY,
                                   g.gridZ, g.voxelSize, workerThreads(options),
                                   [&progress](int p) { progress.percent(p); });
    {
        const ThicknessFigures f = thicknessFigures(r.grid.part.voxels, r.thickness.values, g);
        r.thickness.nominal = f.nominal;
        r.thickness.thinnest = f.thinnest;
        r.thickness.thickest = f.thickest;
        r.thickness.thinnestId = static_cast<unsigned int>(f.thinnestId);
        r.thickness.thickestId = static_cast<unsigned int>(f.thickestId);
        r.thickness.lowest = f.lowest;
        r.thickness.highest = f.highest;
        if (r.thickness.thinnest < 3.0 * g.voxelSize)
            progress.warn(format("the thinnest walls (%.3g mm) span fewer than three voxels of %g mm; "
                                 "use a smaller --voxel for reliable results",
                                 r.thickness.thinnest, g.voxelSize));
        warnAboutScale(r, progress);
    }

    progress.begin("inspections");
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, r.grid.part.voxels, origin, g.voxelSize, r.read.mesh.triangleCount(),
                                    r.read.mesh.vertexCount(), r.read.mesh.triangles.data(), r.read.mesh.coords.data());
    if (inspectors == nullptr) throw InputError(r.read.source + ": the library refused the part's grid or mesh");
    const float t = r.thickness.nominal;
    r.thickness.limits = {0.5f * t, 0.8f * t, 1.3f * t, 2.0f * t, 0.3f * t, 3.0f * t, 0.2f};
    const std::size_t layer = static_cast<std::size_t>(g.gridX) * g.gridY;
    for (std::size_t id = layer; id + layer < r.grid.part.voxels.size(); ++id) r.thickness.examinedVoxels += r.grid.part.voxels[id] >= 240;
    api::InspectThickness(inspectors, r.thickness.values.data(), r.thickness.limits[0], r.thickness.limits[1], r.thickness.limits[3], r.thickness.limits[2],
                          r.thickness.limits[4], r.thickness.limits[5], t, r.thickness.limits[6], false);
    readThickness(r, inspectors);
    progress.percent(25);

    r.draft.thresholdDegrees = options.draftDegrees;
    api::InspectDraftAngle(inspectors, r.draft.thresholdDegrees);
    for (int axis = 0; axis < 3; ++axis) {
        const int count = std::max(api::GetLowDraftAngleCount(inspectors, axis), 0);
        r.draft.triangles[axis].resize(count);
        r.draft.measures[axis].resize(count);
        if (count > 0) {
            api::GetLowDraftAngleTriIds(inspectors, axis, r.draft.triangles[axis].data());
            api::GetLowDraftAngleAngles(inspectors, axis, r.draft.measures[axis].data());
        }
        r.draft.percent[axis] = api::GetLowDraftAnglePrecentage(inspectors, axis);
        for (const unsigned int tri : r.draft.triangles[axis]) {
            if (tri >= static_cast<unsigned int>(r.read.mesh.triangleCount())) continue;
            for (int k = 0; k < 3; ++k)
                grow(r.draft.extent[axis], &r.read.mesh.coords[3 * static_cast<std::size_t>(r.read.mesh.triangles[3 * tri + k])], 0.0);
        }
    }
    progress.percent(50);

    api::InspectUndercuts(inspectors);
    for (int axis = 0; axis < 3; ++axis) {
        r.undercuts.voxels[axis].name = std::string("pull ") + "xyz"[axis];
        r.undercuts.voxels[axis].ids = api::GetUndercutVoxelIDs(inspectors, axis);
        r.undercuts.voxels[axis].extent = voxelExtent(g, r.undercuts.voxels[axis].ids);
    }
    double percentages[3] = {0, 0, 0};
    api::GetUndercutPrecentage(inspectors, percentages);
    for (int axis = 0; axis < 3; ++axis) r.undercuts.percent[axis] = percentages[axis];
    progress.percent(75);

    api::ReleaseMouldingInspectors(inspectors);
    inspectKnifeEdges(r, options, progress);

    runFillAndWeldLines(r, options, progress);
    r.steps = progress.steps();
    r.warnings = progress.warnings();
    return r;
}

}  // namespace velidor::host
