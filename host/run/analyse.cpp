/*
 * Takes a part from a file, a caller's mesh or the built-in sample to the full set of results.
 * Reading yields a mesh with its topology and bounds; one shared sequence then turns it to the
 * pull direction, plans and fills the voxel grid, measures the wall thickness, and runs the
 * inspections beside the filling. A single Results object travels through the steps, each adding
 * its share for later ones, so their order matters. Input that cannot be analysed raises
 * InputError, while doubtful input only adds a warning.
 */
#include "run/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <thread>

#include "base/text_format.h"
#include "base/worker_threads.h"
#include "fill/gates.h"
#include "fill/materials.h"
#include "fixtures/sample_part.h"
#include "grid/extent.h"
#include "grid/memory_estimate.h"
#include "inspect/moulding_inspections.h"
#include "read/part_frame.h"
#include "read/read_part_safely.h"
#include "run/refill.h"
#include "thickness/ray_thickness.h"
#include "thickness/ribs.h"
#include "thickness/sphere_thickness.h"
#include "thickness/thickness_figures.h"
#include "VelidorInteractiveSolver.h"

namespace velidor::host {

namespace api = VelidorInteractiveSolver;

namespace {

// The first three limits only trigger warnings; no part is refused for them. The last one sets how
// finely a CAD part is tessellated.
constexpr double kSmallestMouldedPartMm = 1.0;
constexpr double kLargestMouldedPartMm = 2000.0;
constexpr double kFewestNominalWallVoxels = 5.0;
constexpr double kDeflectionPerVoxel = 0.25;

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
    return availableCores();
}

// Moulding happens between about a millimetre and a couple of metres, and a
// wall needs a few voxels across before its thickness means anything.
void warnAboutScale(const Results& r, Progress& progress) {
    // Uses the longest side of the box, so a thin or flat part is not suspected for its small
    // sides. A 0.2 m housing read as millimetres measures 0.2 and is warned about.
    const double longest = std::max({r.read.hi[0] - r.read.lo[0], r.read.hi[1] - r.read.lo[1], r.read.hi[2] - r.read.lo[2]});
    if (longest < kSmallestMouldedPartMm || longest > kLargestMouldedPartMm)
        progress.warn(format("the part measures %.4g mm across, implausible for a moulded part (%g mm to %g m); "
                             "check the file's unit (--unit mm|cm|m|inch)",
                             longest, kSmallestMouldedPartMm, kLargestMouldedPartMm / 1000.0));
    // Needs the nominal thickness, so the call has to come after the thickness figures are stored.
    // A 2 mm wall at 0.5 mm voxels spans 4 and draws the warning.
    const double voxelsAcross = r.thickness.nominal / r.grid.part.grid.voxelSize;
    if (voxelsAcross < kFewestNominalWallVoxels)
        progress.warn(format("the nominal wall (%.3g mm) spans %.1f voxels of %g mm, fewer than five; "
                             "use a smaller --voxel for reliable thickness classes",
                             static_cast<double>(r.thickness.nominal), voxelsAcross, r.grid.part.grid.voxelSize));
}

// The tessellation of a CAD part follows the grid its box will get: within a
// quarter voxel of the exact surface, so the voxels see the exact shape.
CadRequest cadRequest(const Options& options, const std::string& source) {
    static_assert(kLargestSolid == kLargestBody, "--body largest means the same to the reader");
    CadRequest request;
    request.body = options.body;
    request.unitScale = options.unitScale;
    request.unit = options.unit;
    request.unitGiven = options.unitGiven;
    // The reader calls this with the part's box, which is not known when the request is built.
    // Options and source are captured by copy, so the request does not depend on the caller's
    // objects staying alive.
    request.linearDeflection = [options, source](const double lo[3], const double hi[3]) {
        if (options.toleranceMm > 0.0) return options.toleranceMm;
        // Planned without a triangle count, since no triangles exist before the tessellation. A
        // planned voxel of 0.4 mm gives a deflection of 0.1 mm.
        const GridPlan plan =
            planGrid(source, lo, hi, options.voxelSize, options.voxelBudget, options.memoryMb * 1024.0 * 1024.0);
        return kDeflectionPerVoxel * plan.voxelSize;
    };
    return request;
}


// Input: read with its mesh as read. Output: its topology and bounds, an inward mesh reversed, warnings given.
void finishRead(PartRead& read, Progress& progress);

}  // namespace

PartRead readPart(const Options& options, Progress& progress, const std::string& name) {
    PartRead read;
    read.source = !name.empty() ? name : options.input.empty() ? "built-in sample housing" : options.input;
    read.unit = options.unit;

    progress.begin("reading");
    if (options.input.empty()) {
        // Body 0 stands for no choice made. Any other value asks for a solid, which the sample
        // mesh cannot offer.
        if (options.body != 0)
            throw InputError(read.source + ": --body picks a solid of a STEP or IGES file; a mesh file has none");
        read.mesh = sampleHousingMesh();
    } else {
        // Read into a separate object so that the source and unit set above survive; only the mesh
        // and the CAD details are taken over.
        PartRead file;
        try {
            file = readPartSafely(options.input, cadRequest(options, read.source), readLimitsFor(options.memoryMb));
        } catch (const InputError& e) {
            // A file read under another name (a private copy) is refused under that name.
            std::string message = e.what();
            // The path is replaced only where the message starts with it: "/tmp/a1: no triangles"
            // becomes "part.stl: no triangles" for the name part.stl. Any other message is
            // rethrown untouched.
            if (name.empty() || message.compare(0, options.input.size(), options.input) != 0) throw;
            throw InputError(message.replace(0, options.input.size(), name));
        }
        read.mesh = std::move(file.mesh);
        read.isCad = file.isCad;
        if (read.isCad) {
            read.cad = std::move(file.cad);
            // A CAD file's own unit replaces the one from the options, so the results name the
            // unit the reader settled on.
            read.unit = read.cad.unit;
            for (const std::string& w : read.cad.warnings) progress.warn(w);
        }
    }
    finishRead(read, progress);
    return read;
}

namespace {

void finishRead(PartRead& read, Progress& progress) {
    read.topology = inspectTopology(read.mesh);
    if (!read.topology.closed())
        progress.warn(read.source + format(": open mesh (%.0f edges with one triangle, %.0f with more than two); "
                                        "inside decided by ray votes",
                                        static_cast<double>(read.topology.openEdges),
                                        static_cast<double>(read.topology.overusedEdges)));
    if (read.topology.misorientedEdges > 0)
        progress.warn(read.source + format(": %.0f edges join triangles of opposite winding",
                                        static_cast<double>(read.topology.misorientedEdges)));
    // A closed mesh wound outward has a positive signed volume. Reversing every triangle only
    // changes that sign and leaves the edge counts as they were, so the topology need not be
    // inspected again.
    if (read.topology.signedVolume < 0.0) {
        progress.warn(read.source + ": the mesh is wound inward; reversed");
        reverseWinding(read.mesh);
        read.topology.signedVolume = -read.topology.signedVolume;
    }
    // These bounds stay in the file's frame. The box in lo and hi is measured later, after the
    // mesh may have been turned.
    meshBounds(read.mesh, read.fileLo, read.fileHi);
}

// Input: r with its part read. Output: every step after reading; voxelized,
// when given, sees the part as soon as its grid exists.
Results analyseRead(const Options& options, Results r, Progress& progress, const VoxelizedHook& voxelized = {});

}  // namespace

Results analysePart(const Options& options, Progress& progress, const std::string& name) {
    // The empty hook is tested before it is called, so this overload simply runs without one.
    return analysePart(options, progress, name, {});
}

Results analysePart(const Options& options, Progress& progress, const std::string& name,
                    const VoxelizedHook& voxelized) {
    Results r;
    resolveResin(options);  // an unknown material or a bad material file is refused before the long steps
    r.read = readPart(options, progress, name);
    return analyseRead(options, std::move(r), progress, voxelized);
}

Results analyseMesh(const Options& options, PartMesh mesh, const std::string& source, Progress& progress) {
    Results r;
    // Called only so that a bad material is refused early; the returned value is not kept.
    resolveResin(options);
    r.read.source = source;
    r.read.unit = options.unit;
    r.read.mesh = std::move(mesh);
    finishRead(r.read, progress);
    return analyseRead(options, std::move(r), progress);
}

namespace {

Results analyseRead(const Options& options, Results r, Progress& progress, const VoxelizedHook& voxelized) {
    // A direction of all zeros means that the pull lies along a grid axis and the mesh stays as
    // read. Otherwise the mesh is turned before anything is measured, so the grid and the
    // thickness are in the turned frame.
    if (options.pullDirection != std::array<double, 3>{0.0, 0.0, 0.0}) {
        r.read.frame = frameForPull(options.pullDirection);
        turnMesh(r.read.mesh, r.read.frame);
    }
    // Turning changes the box, so it is measured afresh here; the grid has to enclose the turned
    // mesh.
    meshBounds(r.read.mesh, r.read.lo, r.read.hi);

    const int workers = workerThreads(options);
    // Unlike the plan made for the tessellation, this one also takes the triangle count and the
    // number of workers into account. It is the plan the voxels are built on.
    GridPlan plan = planGrid(r.read.source, r.read.lo, r.read.hi, options.voxelSize, options.voxelBudget,
                             options.memoryMb * 1024.0 * 1024.0, r.read.mesh.triangleCount(), workers);
    // Set before voxelizing, because the grid keeps this plan and later steps read it from there.
    plan.frame = r.read.frame;
    if (options.toleranceMm > 0.0 && !r.read.isCad)
        progress.warn(r.read.source + ": --tolerance applies to STEP and IGES files only; the mesh is taken as it is");
    // With 0.4 mm voxels the limit is 0.1 mm, so a given tolerance of 0.2 mm is warned about but
    // still used.
    if (r.read.isCad && options.toleranceMm > kDeflectionPerVoxel * plan.voxelSize)
        progress.warn(r.read.source + format(": --tolerance %g mm is coarser than a quarter of the %g mm voxel; "
                                             "the voxels see the facets",
                                             options.toleranceMm, plan.voxelSize));
    progress.begin("voxelizing");
    r.grid.part = voxelize(r.read.mesh, plan, r.read.topology.closed(), progress, options.threads,
                           r.read.topology.misorientedEdges == 0);
    r.grid.memoryEstimateBytes =
        runMemoryBytes(static_cast<double>(plan.voxelCount()), r.read.mesh.triangleCount(), workers);
    const double smallestExtent =
        std::min({r.read.hi[0] - r.read.lo[0], r.read.hi[1] - r.read.lo[1], r.read.hi[2] - r.read.lo[2]});
    // An empty grid has two explanations. A 0.3 mm sheet at 0.5 mm voxels may slip between the
    // samples, so the message blames the voxel size. A perfectly flat mesh has a smallest extent
    // of 0 and falls through to the next check, as no voxel size would help it.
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
    // The count times the edge cubed: 8000 voxels of 0.5 mm make 1000 cubic mm.
    r.grid.voxelVolume = r.grid.part.partVoxelCount * g.voxelSize * g.voxelSize * g.voxelSize;
    {
        // One pass in id order marks the columns along each axis that hold part voxels.
        std::vector<unsigned char> alongX(static_cast<std::size_t>(g.gridY) * g.gridZ, 0),
            alongY(static_cast<std::size_t>(g.gridZ) * g.gridX, 0), alongZ(g.layerSize(), 0);
        // The pointer advances with x fastest, then y, then z, which is the order of the voxel
        // ids. The three loops must keep that nesting for the marks to land in the right columns.
        const unsigned char* v = r.grid.part.voxels.data();
        for (std::size_t z = 0; z < static_cast<std::size_t>(g.gridZ); ++z)
            for (std::size_t y = 0; y < static_cast<std::size_t>(g.gridY); ++y)
                for (std::size_t x = 0; x < static_cast<std::size_t>(g.gridX); ++x, ++v) {
                    // A column is marked once however many part voxels it holds, so two walls
                    // behind one another count as a single square of the projected area.
                    if (*v == kOutsideByte) continue;
                    alongX[y + g.gridY * z] = 1;
                    alongY[z + g.gridZ * x] = 1;
                    alongZ[x + g.gridX * y] = 1;
                }
        const std::vector<unsigned char>* columns[3] = {&alongX, &alongY, &alongZ};
        for (int axis = 0; axis < 3; ++axis) {
            std::size_t covered = 0;
            for (const unsigned char c : *columns[axis]) covered += c;
            // Each covered column contributes one voxel face: 40000 columns at 0.5 mm make 10000
            // square mm.
            r.grid.projectedArea[axis] = covered * g.voxelSize * g.voxelSize;
        }
    }

    // At this point the part is read and its grid filled, but the thickness fields are not yet
    // set.
    if (voxelized) voxelized(r);
    progress.begin("wall thickness");
    r.thickness.method = options.thicknessMethod;
    if (options.thicknessMethod == "sphere")
        r.thickness.values = sphereThickness(r.grid.part.voxels, r.grid.part.depth, g.gridX, g.gridY, g.gridZ, g.voxelSize,
                                      workerThreads(options));
    else
        r.thickness.values = rayThickness(r.grid.part.voxels, std::move(r.grid.part.depth), r.grid.part.nearestTriangle, r.read.mesh, g.gridX, g.gridY,
                                   g.gridZ, g.voxelSize, workerThreads(options),
                                   [&progress](int p) { progress.percent(p); });
    // The thickness was the depth's and the closest triangles' only reader.
    r.grid.part.depth = std::vector<float>();
    // Assigning a new vector gives the memory back, where clear() would keep the capacity. It
    // happens before the filling, which needs memory of its own.
    r.grid.part.nearestTriangle = std::vector<std::int32_t>();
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
        r.thickness.ribs = findRibs(r.grid.part.voxels, r.thickness.values, g, r.thickness.nominal);
    }

    // The inspections feed neither the fill nor what reads it, and the
    // library's fill keeps one core: they run beside it on another. They read
    // the grid, the mesh and the thickness values, which nothing writes until
    // they end, and write only their own results.
    const double knifeMm = knifeThreshold(options, g, progress);
    // The inspections report to a progress object of their own, which is joined to the run's only
    // after they have ended.
    Progress inspecting = progress.beside("inspections");
    // The lambda refers to locals of this function, so it must have finished before the function
    // is left by any path.
    auto inspect = [&r, &options, knifeMm, &inspecting] {
        runInspections(r.read, r.grid, r.thickness, options, knifeMm, r.draft, r.undercuts, r.knives, inspecting);
        inspecting.end();
    };
    // With a single worker the two parts run one after the other, so no second thread is started.
    if (workerThreads(options) == 1) {
        inspect();
        progress.join(inspecting);
        runFillAndWeldLines(r, options, progress);
    } else {
        std::future<void> inspected = std::async(std::launch::async, inspect);
        try {
            runFillAndWeldLines(r, options, progress);
        } catch (...) {
            // Waits without get(): if the inspections failed too, their exception is dropped and
            // the fill's is the one the caller sees.
            inspected.wait();
            throw;
        }
        // get() rethrows an exception from the inspections here, on the calling thread, once the
        // fill is done.
        inspected.get();
        progress.join(inspecting);
    }
    // Copied last, after the join, so that the steps and warnings of the inspections are included.
    r.steps = progress.steps();
    r.peakMemory = progress.peakMemory();
    r.solverSeconds = progress.solverSteps();
    r.warnings = progress.warnings();
    return r;
}

}  // namespace

}  // namespace velidor::host
