/*
 * Turns a part file, or the built-in housing, into one Results record by running the whole
 * analysis in a fixed order. The mesh is read, oriented and voxelized; wall thickness is measured
 * on the voxels; the library's inspectors then derive thickness classes, low-draft triangles and
 * undercuts, and knife edges, filling and weld lines follow. Each stage reads what earlier ones
 * left in Results, above all the voxel part and the nominal thickness, so the order cannot be
 * changed freely. Doubtful input adds a warning to Progress and the run goes on, while unusable
 * input ends it with an InputError.
 */
#include "analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "VelidorInteractiveSolver.h"
#include "extent.h"
#include "fill_run.h"
#include "gates.h"
#include "knife_edges.h"
#include "materials.h"
#include "text_format.h"
#include "read_part_safely.h"
#include "fixtures/sample_part.h"
#include "ray_thickness.h"
#include "sphere_thickness.h"
#include "thickness_figures.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

constexpr double kSmallestMouldedPartMm = 1.0;
constexpr double kLargestMouldedPartMm = 2000.0;
// The warning in warnAboutScale spells this number out as "five", so the constant and the text
// have to change together.
constexpr double kFewestNominalWallVoxels = 5.0;

// Needs InspectThickness to have run on these inspectors. The table pairs each class name with the
// getter for its ids, so one loop serves them all and the table's order becomes the order of
// r.thicknessClasses. The extent is computed before the list is moved away.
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
    // Only the surface is taken from the sample; analysePart voxelizes it like a mesh read from a
    // file.
    const sample::SamplePart part = sample::makeHousing(200, 160, 120, 0.25, true);
    PartMesh mesh;
    mesh.coords = part.vertexCoords;
    mesh.triangles = part.triangleVertexIds;
    return mesh;
}

// A positive --threads value is used as given, without a cap. Otherwise the hardware count is held
// between 1 and 8: a 16-thread machine gets 8, and the 0 that hardware_concurrency returns when it
// cannot tell becomes 1.
int workerThreads(const Options& options) {
    if (options.threads > 0) return options.threads;
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

// Moulding happens between about a millimetre and a couple of metres, and a
// wall needs a few voxels across before its thickness means anything.
void warnAboutScale(const Results& r, Progress& progress) {
    // Tests the longest side only, so a small or thin part is not flagged for its other sides. A
    // 150 mm part stored in metres but read as millimetres measures 0.15 mm and triggers the
    // warning; exactly 1 mm or 2000 mm does not.
    const double longest = std::max({r.meshHi[0] - r.meshLo[0], r.meshHi[1] - r.meshLo[1], r.meshHi[2] - r.meshLo[2]});
    if (longest < kSmallestMouldedPartMm || longest > kLargestMouldedPartMm)
        progress.warn(format("the part measures %.4g mm across, implausible for a moulded part (%g mm to %g m); "
                             "check the file's unit (--unit mm|cm|m|inch)",
                             longest, kSmallestMouldedPartMm, kLargestMouldedPartMm / 1000.0));
    // A 1.2 mm wall on 0.3 mm voxels spans 4 voxels and is warned about; at 0.2 mm it spans 6 and
    // passes. The nominal thickness must be set before this runs.
    const double voxelsAcross = r.nominalThickness / r.part.grid.voxelSize;
    if (voxelsAcross < kFewestNominalWallVoxels)
        progress.warn(format("the nominal wall (%.3g mm) spans %.1f voxels of %g mm, fewer than five; "
                             "use a smaller --voxel for reliable thickness classes",
                             static_cast<double>(r.nominalThickness), voxelsAcross, r.part.grid.voxelSize));
}

// Probed from the voxel surface, which the file's triangulation does not change.
void inspectKnifeEdges(Results& r, const Options& options, Progress& progress) {
    const GridPlan& g = r.part.grid;
    // The smallest width the grid can be searched for. A default threshold is raised to it
    // silently, while a value the user asked for is raised with a warning. The warning's text says
    // "two voxel edges", so it depends on kMinKnifeVoxels.
    const double least = kMinKnifeVoxels * g.voxelSize;
    r.knifeDefaultThreshold = options.knifeMm <= 0.0;
    double threshold = r.knifeDefaultThreshold ? std::max(kDefaultKnifeMm, least) : options.knifeMm;
    if (threshold < least) {
        progress.warn(format("--knife %g mm is under two voxel edges of %g mm; knife edges looked for up to %g mm",
                             options.knifeMm, g.voxelSize, least));
        threshold = least;
    }
    KnifeEdges knives = findKnifeEdges(r.part, threshold);
    r.knifeThreshold = knives.threshold;
    r.knifeStepLength = knives.stepLength;
    r.knifeDroppedNoGap = knives.droppedNoGap;
    r.knifeEdges.name = "knife edges";
    r.knifeEdges.ids = std::move(knives.ids);
    r.knifeWidths = std::move(knives.widths);
    // Reads the ids from their new place, since knives.ids was moved from above.
    r.knifeEdges.extent = voxelExtent(g, r.knifeEdges.ids);
}

}  // namespace

Results analysePart(const Options& options, Progress& progress) {
    Results r;
    // Checked first, so a misspelt material is refused before any time goes into reading and
    // voxelizing.
    if (findResin(options.material) == nullptr) throw InputError(unknownMaterialMessage(options.material));
    r.source = options.input.empty() ? "built-in sample housing" : options.input;
    r.unit = options.unit;

    progress.begin("reading");
    r.mesh = options.input.empty() ? sampleHousingMesh()
                                   : readPartSafely(options.input, options.unitScale, readLimitsFor(options.memoryMb));
    // An open or inconsistently wound mesh is reported but not refused. The closed() result also
    // goes to voxelize, which has to decide inside from outside.
    r.topology = inspectTopology(r.mesh);
    if (!r.topology.closed())
        progress.warn(r.source + format(": open mesh (%.0f edges with one triangle, %.0f with more than two); "
                                        "inside decided by ray votes",
                                        static_cast<double>(r.topology.openEdges),
                                        static_cast<double>(r.topology.overusedEdges)));
    if (r.topology.misorientedEdges > 0)
        progress.warn(r.source + format(": %.0f edges join triangles of opposite winding",
                                        static_cast<double>(r.topology.misorientedEdges)));
    // A negative signed volume means the triangles face inward. The winding is turned before the
    // mesh reaches voxelizing, ray thickness and the draft inspection, and the stored volume
    // changes sign with it, so -8 becomes 8 and the record agrees with the mesh.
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
    const double smallestExtent =
        std::min({r.meshHi[0] - r.meshLo[0], r.meshHi[1] - r.meshLo[1], r.meshHi[2] - r.meshLo[2]});
    // Tells too coarse a voxel apart from a surface that encloses nothing. A 0.5 mm plate that
    // yields no voxels at 1 mm gets this message; a flat sheet with one extent of 0 falls through
    // to the next one, where a smaller voxel would not be the advice.
    if (r.part.partVoxelCount == 0 && smallestExtent > 0.0 && plan.voxelSize > smallestExtent)
        throw InputError(r.source + format(": the voxel of %g mm is larger than the part (%g x ", plan.voxelSize,
                                           r.meshHi[0] - r.meshLo[0]) +
                         format("%g x %g mm); use a smaller --voxel", r.meshHi[1] - r.meshLo[1],
                                r.meshHi[2] - r.meshLo[2]));
    if (r.part.partVoxelCount == 0)
        throw InputError(r.source + ": not a closed surface: it encloses no volume at " +
                         format("%g mm voxels", plan.voxelSize));
    const GridPlan& g = r.part.grid;
    snapGates(options.gates, r.part);  // a gate off the part is refused before the long steps
    r.voxelVolume = r.part.partVoxelCount * g.voxelSize * g.voxelSize * g.voxelSize;
    // Projected area along each axis, found by marking every line of voxels that meets the part.
    // For axis 0 the other two are y and z, and a voxel marks cell y + gridY * z. Only the first
    // voxel on a line adds to covered, so a line crossing two walls still counts as one voxel
    // face.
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
    r.thicknessMethod = options.thicknessMethod;
    // The sphere method works from the voxels and their depth alone. Any other method name takes
    // the ray path, which also needs the mesh and each voxel's nearest triangle, so the mesh's
    // triangle order must not change after voxelizing.
    if (options.thicknessMethod == "sphere")
        r.thickness = sphereThickness(r.part.voxels, r.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                      workerThreads(options));
    else
        r.thickness = rayThickness(r.part.voxels, r.part.depth, r.part.nearestTriangle, r.mesh, g.gridX, g.gridY,
                                   g.gridZ, g.voxelSize, workerThreads(options),
                                   [&progress](int p) { progress.percent(p); });
    {
        // Sets the nominal thickness that the scale warning, the class limits and the inspection
        // call below are all based on.
        const ThicknessFigures f = thicknessFigures(r.part.voxels, r.thickness, g);
        r.nominalThickness = f.nominal;
        r.thinnestWall = f.thinnest;
        r.thickestWall = f.thickest;
        r.thinnestId = static_cast<unsigned int>(f.thinnestId);
        r.thickestId = static_cast<unsigned int>(f.thickestId);
        r.lowestThickness = f.lowest;
        r.highestThickness = f.highest;
        if (r.thinnestWall < 3.0 * g.voxelSize)
            progress.warn(format("the thinnest walls (%.3g mm) span fewer than three voxels of %g mm; "
                                 "use a smaller --voxel for reliable results",
                                 r.thinnestWall, g.voxelSize));
        warnAboutScale(r, progress);
    }

    progress.begin("inspections");
    int gridSize[3] = {g.gridX, g.gridY, g.gridZ};
    double origin[3] = {g.origin[0], g.origin[1], g.origin[2]};
    api::MouldingInspectors* inspectors =
        api::InitMouldingInspectors(gridSize, r.part.voxels, origin, g.voxelSize, r.mesh.triangleCount(),
                                    r.mesh.vertexCount(), r.mesh.triangles.data(), r.mesh.coords.data());
    // A null handle means the library did not accept the input; every call below needs a valid
    // one.
    if (inspectors == nullptr) throw InputError(r.source + ": the library refused the part's grid or mesh");
    const float t = r.nominalThickness;
    // Limits are multiples of the nominal wall, except the last, which is a plain 0.2. For a 2 mm
    // wall they are 1.0, 1.6, 2.6, 4.0, 0.6 and 6.0 mm. The InspectThickness call takes the 2.0
    // limit before the 1.3 one, so it passes index 3 ahead of index 2.
    r.limits = {0.5f * t, 0.8f * t, 1.3f * t, 2.0f * t, 0.3f * t, 3.0f * t, 0.2f};
    const std::size_t layer = static_cast<std::size_t>(g.gridX) * g.gridY;
    // Counts voxels of 240 and above, leaving out the first and last grid layers: in a 10 x 10 x
    // 10 grid, ids 100 to 899. With one or two layers the loop does not run, and id + layer avoids
    // an unsigned subtraction that could wrap.
    for (std::size_t id = layer; id + layer < r.part.voxels.size(); ++id) r.examinedVoxels += r.part.voxels[id] >= 240;
    api::InspectThickness(inspectors, r.thickness.data(), r.limits[0], r.limits[1], r.limits[3], r.limits[2],
                          r.limits[4], r.limits[5], t, r.limits[6], false);
    readThickness(r, inspectors);
    progress.percent(25);

    r.draftThresholdDegrees = options.draftDegrees;
    api::InspectDraftAngle(inspectors, r.draftThresholdDegrees);
    for (int axis = 0; axis < 3; ++axis) {
        // A negative count is raised to 0, since resize would turn it into a huge unsigned size.
        // The arrays are sized before the library fills them through raw pointers.
        const int count = std::max(api::GetLowDraftAngleCount(inspectors, axis), 0);
        r.lowDraftTriangles[axis].resize(count);
        r.lowDraftMeasures[axis].resize(count);
        if (count > 0) {
            api::GetLowDraftAngleTriIds(inspectors, axis, r.lowDraftTriangles[axis].data());
            api::GetLowDraftAngleAngles(inspectors, axis, r.lowDraftMeasures[axis].data());
        }
        r.lowDraftPercent[axis] = api::GetLowDraftAnglePrecentage(inspectors, axis);
        for (const unsigned int tri : r.lowDraftTriangles[axis]) {
            // An id past the end would index outside the triangle array, so it is left out of the
            // extent, though it stays in the list.
            if (tri >= static_cast<unsigned int>(r.mesh.triangleCount())) continue;
            for (int k = 0; k < 3; ++k)
                grow(r.lowDraftExtent[axis], &r.mesh.coords[3 * static_cast<std::size_t>(r.mesh.triangles[3 * tri + k])], 0.0);
        }
    }
    progress.percent(50);

    // Undercuts are listed per pull axis, named "pull x" to "pull z". The percentages come from a
    // single call that fills all three.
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

    // Released only after the last getter; the results kept in r are its own copies. Knife edges,
    // filling and weld lines do not use this handle.
    api::ReleaseMouldingInspectors(inspectors);
    inspectKnifeEdges(r, options, progress);

    runFillAndWeldLines(r, options, progress);
    // Taken last, so that steps and warnings from the knife-edge and fill stages are included.
    r.steps = progress.steps();
    r.warnings = progress.warnings();
    return r;
}

}  // namespace velidor::host
