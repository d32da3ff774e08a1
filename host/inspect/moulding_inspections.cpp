/*
 * Runs the library's thickness, draft and undercut inspections through one handle, in that order,
 * then looks for knife edges with the host's own two searches. Each library inspection leaves its
 * findings in the handle, and the getters after it copy them into the result structs with an
 * extent per list. The knife width is settled before any of this, so a raised width is warned of
 * first. Progress moves on in quarters as each library inspection ends, and the handle is released
 * before the knife search, which needs only the mesh and the voxels.
 */
#include "inspect/moulding_inspections.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/input_error.h"
#include "base/text_format.h"
#include "grid/extent.h"
#include "inspect/inspectors_handle.h"
#include "inspect/knife_edges.h"
#include "inspect/mesh_knife_edges.h"
#include "VelidorInteractiveSolver.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

// Reads what InspectThickness left in the handle, so it has to run after that call. Lists are
// appended in table order, so thickness.classes keeps that order for whoever reads it by position.
void readThicknessClasses(const GridPlan& grid, api::MouldingInspectors* inspectors, ThicknessResult& thickness) {
    using Ids = std::vector<unsigned int> (*)(api::MouldingInspectors*);
    struct Class {
        const char* name;
        Ids ids;
    };
    // The table pairs each printed name with its getter; all seven share one signature, which lets
    // a single loop fill the lists.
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
        list.extent = voxelExtent(grid, list.ids);
        thickness.classes.push_back(std::move(list));
    }
}

// Probed from the voxel surface, which the file's triangulation does not change; gaps narrower than the
// probe resolves, which may keep no empty voxel, from the mesh's faces.
void inspectKnifeEdges(const PartMesh& mesh, const VoxelPart& part, const Options& options, double threshold,
                       KnifeEdgeResult& knives) {
    const GridPlan& g = part.grid;
    const double least = kMinKnifeVoxels * g.voxelSize;
    knives.defaultThreshold = options.knifeMm <= 0.0;
    KnifeEdges found = findKnifeEdges(part, threshold);
    knives.threshold = found.threshold;
    knives.stepLength = found.stepLength;
    knives.droppedNoGap = found.droppedNoGap;
    // The mesh search covers only gaps up to the smaller of the two widths. With least at 0.2 mm
    // and a threshold of 0.5 mm it looks up to 0.2 mm, and wider gaps are left to the voxel probe.
    knives.meshLimit = std::min(threshold, least);
    const MeshKnifeEdges narrow = findMeshKnifeEdges(mesh, part, knives.meshLimit, options.threads);
    // Both lists are in id order: merge. Under two voxel edges the mesh's width is the exact one, where the
    // probe's is quantised to its steps, so it stands wherever the mesh found a gap.
    std::size_t a = 0, b = 0;
    while (a < found.ids.size() || b < narrow.ids.size()) {
        // An id in both lists makes takeVoxel and takeMesh both false. For probe ids {3, 7} and
        // mesh ids {7, 9}, 3 comes from the probe, 7 takes the mesh's width and advances both
        // lists, and 9 comes from the mesh, so fromMesh ends at 2 and onlyFromMesh at 1.
        const bool takeVoxel = b == narrow.ids.size() || (a < found.ids.size() && found.ids[a] < narrow.ids[b]);
        const bool takeMesh = a == found.ids.size() || (b < narrow.ids.size() && narrow.ids[b] < found.ids[a]);
        if (takeVoxel) {
            knives.edges.ids.push_back(found.ids[a]);
            knives.widths.push_back(found.widths[a++]);
        } else {
            const bool both = !takeMesh;
            ++knives.fromMesh;
            knives.onlyFromMesh += !both;
            knives.edges.ids.push_back(narrow.ids[b]);
            knives.widths.push_back(narrow.widths[b++]);
            // Skipping the probe's entry for the same voxel keeps each id in the merged list once.
            a += both;
        }
    }
    knives.edges.name = "knife edges";
    knives.edges.extent = voxelExtent(g, knives.edges.ids);
}

}  // namespace

double knifeThreshold(const Options& options, const GridPlan& grid, Progress& progress) {
    const double least = kMinKnifeVoxels * grid.voxelSize;
    // The default is raised to the least width without a word; only a width the user gave can get
    // as far as the warning. With least at 0.6 mm, a given 0.4 mm is warned of and becomes 0.6 mm,
    // while 0.8 mm is returned unchanged.
    const double threshold = options.knifeMm <= 0.0 ? std::max(kDefaultKnifeMm, least) : options.knifeMm;
    if (!(threshold < least)) return threshold;
    progress.warn(format("--knife %g mm is under two voxel edges of %g mm; knife edges looked for up to %g mm",
                         options.knifeMm, grid.voxelSize, least));
    return least;
}

void runInspections(PartRead& read, Grid& grid, ThicknessResult& thickness, const Options& options, DraftResult& draft,
                    UndercutResult& undercuts, KnifeEdgeResult& knives, Progress& progress) {
    const double threshold = knifeThreshold(options, grid.part.grid, progress);
    runInspections(read, grid, thickness, options, threshold, draft, undercuts, knives, progress);
}

void runInspections(PartRead& read, Grid& grid, ThicknessResult& thickness, const Options& options,
                    double knifeThresholdMm, DraftResult& draft, UndercutResult& undercuts, KnifeEdgeResult& knives,
                    Progress& progress) {
    const GridPlan& g = grid.part.grid;
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    InspectorsHandle inspectors(api::InitMouldingInspectors(gridSize, grid.part.voxels, origin, g.voxelSize,
                                                            read.mesh.triangleCount(), read.mesh.vertexCount(),
                                                            read.mesh.triangles.data(), read.mesh.coords.data()));
    if (inspectors == nullptr) throw InputError(read.source + ": the library refused the part's grid or mesh");
    const float t = thickness.nominal;
    // All but the last limit are multiples of the nominal: at 2 mm they are 1.0, 1.6, 2.6, 4.0,
    // 0.6 and 6.0 mm. The last is a plain ratio. The call below takes index 3 before index 2, so
    // its argument order is not the storage order.
    thickness.limits = {0.5f * t, 0.8f * t, 1.3f * t, 2.0f * t, 0.3f * t, 3.0f * t, 0.2f};
    // One layer is a z slice of the grid. The loop leaves out the first and last slices: a 10 x 10
    // x 5 grid counts ids 100 to 399. Adding layer to id, rather than subtracting it from the
    // size, avoids unsigned wrap-around on a tiny grid.
    const std::size_t layer = static_cast<std::size_t>(g.gridX) * g.gridY;
    for (std::size_t id = layer; id + layer < grid.part.voxels.size(); ++id)
        thickness.examinedVoxels += grid.part.voxels[id] >= 240;
    api::InspectThickness(inspectors.get(), thickness.values.data(), thickness.limits[0], thickness.limits[1],
                          thickness.limits[3], thickness.limits[2], thickness.limits[4], thickness.limits[5], t,
                          thickness.limits[6], false);
    readThicknessClasses(g, inspectors.get(), thickness);
    progress.percent(25);

    draft.thresholdDegrees = options.draftDegrees;
    api::InspectDraftAngle(inspectors.get(), draft.thresholdDegrees);
    for (int axis = 0; axis < 3; ++axis) {
        // A negative count is taken as zero, since resize would turn it into a huge unsigned size.
        // Both arrays are sized before the library writes through their pointers.
        const int count = std::max(api::GetLowDraftAngleCount(inspectors.get(), axis), 0);
        draft.triangles[axis].resize(count);
        draft.measures[axis].resize(count);
        if (count > 0) {
            api::GetLowDraftAngleTriIds(inspectors.get(), axis, draft.triangles[axis].data());
            api::GetLowDraftAngleAngles(inspectors.get(), axis, draft.measures[axis].data());
        }
        draft.percent[axis] = api::GetLowDraftAnglePrecentage(inspectors.get(), axis);
        for (const unsigned int tri : draft.triangles[axis]) {
            // An id past the mesh's triangles stays in the list but adds nothing to the extent, as
            // its corners could not be looked up.
            if (tri >= static_cast<unsigned int>(read.mesh.triangleCount())) continue;
            for (int k = 0; k < 3; ++k)
                grow(draft.extent[axis],
                     &read.mesh.coords[3 * static_cast<std::size_t>(read.mesh.triangles[3 * tri + k])], 0.0);
        }
    }
    progress.percent(50);

    api::InspectUndercuts(inspectors.get());
    for (int axis = 0; axis < 3; ++axis) {
        undercuts.voxels[axis].name = std::string("pull ") + "xyz"[axis];
        undercuts.voxels[axis].ids = api::GetUndercutVoxelIDs(inspectors.get(), axis);
        undercuts.voxels[axis].extent = voxelExtent(g, undercuts.voxels[axis].ids);
    }
    double percentages[3] = {0, 0, 0};
    api::GetUndercutPrecentage(inspectors.get(), percentages);
    for (int axis = 0; axis < 3; ++axis) undercuts.percent[axis] = percentages[axis];
    progress.percent(75);

    inspectors.reset();
    inspectKnifeEdges(read.mesh, grid.part, options, knifeThresholdMm, knives);
}

}  // namespace velidor::host
