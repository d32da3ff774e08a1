/*
 * Writes one run's results twice, as text for a reader and as JSON for programs. Both writers go
 * through the same records in much the same order and share the helpers for shares, narrowest
 * knife edges and the parting line's pull, so those figures agree. The text cuts long lists to ten
 * entries and skips some empty parts, while the JSON gives most lists in full. Neither changes the
 * results, so each shows the warnings, files and timings recorded up to its call. Voxel ids are
 * turned into positions by fileCentre just before they are written.
 */
#include "report/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <string>

#include "base/json_writer.h"
#include "fill/fill_units.h"
#include "fill/meeting_lines.h"
#include "report/cad_report.h"
#include "report/estimates_report.h"
#include "report/file_positions.h"
#include "report/pressure_report.h"
#include "thickness/thickness_figures.h"
#include "thickness/thickness_limits.h"

namespace velidor::host {

namespace {

// Caps the lists of the text report; the narrowest knife edges are capped in the JSON as well.
constexpr std::size_t kListedFindings = 10;

// The attribute lets the compiler check the arguments against the pattern, as it does for printf.
std::string line(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* pattern, ...) {
    // Text beyond 511 characters is cut. Free text such as the source name, warnings and file
    // names is therefore streamed directly and not passed through here.
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A percentage, with 0 for an empty total in place of a division by zero: 25 of 200 gives 12.5.
double share(std::size_t count, int total) { return total > 0 ? 100.0 * static_cast<double>(count) / total : 0.0; }

// Knife edges narrowest first, ties in list order.
std::vector<std::size_t> narrowestKnives(const Results& r) {
    // Sorts indices and not the records, because ids and widths are parallel lists and one index
    // must fetch from both. Widths 0.4, 0.2, 0.4 give the order 1, 0, 2.
    std::vector<std::size_t> order(r.knives.edges.ids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return r.knives.widths[a] < r.knives.widths[b]; });
    if (order.size() > kListedFindings) order.resize(kListedFindings);
    return order;
}

// The pull the parting line is seen along, in the file's frame.
std::array<double, 3> partingPull(const Results& r) {
    // A turned part has its pull along the grid's z, so the direction in the file's frame comes
    // from the frame itself. Otherwise the fill's axis gives a unit vector: axis 1 gives (0, 1,
    // 0). An axis outside 0 to 2 leaves the vector at zero.
    if (r.read.frame.turned) return r.read.frame.pull;
    std::array<double, 3> pull{0.0, 0.0, 0.0};
    if (r.fill.pullAxis >= 0 && r.fill.pullAxis < 3) pull[r.fill.pullAxis] = 1.0;
    return pull;
}

void printPartingLine(std::ostream& out, const Results& r) {
    const std::array<double, 3> d = partingPull(r);
    const PartingLine& p = r.partingLine;
    out << line("Parting line along (%.4g, %.4g, %.4g): %zu loop(s), %.2f mm in all\n", d[0], d[1], d[2], p.loops.size(),
                p.length);
    // Loops are listed in stored order and numbered from 1; the heading above still gives the full
    // count.
    for (std::size_t k = 0; k < p.loops.size() && k < kListedFindings; ++k)
        out << line("  loop %zu: %.2f mm, %zu edges%s\n", k + 1, p.loops[k].length, p.loops[k].vertices.size(),
                    p.loops[k].closed ? "" : ", open (the boundary branches or the mesh is open there)");
    if (p.loops.size() > 1)
        out << "  more than one loop: the part closes on inner outlines too (holes or pockets need shut-offs or side actions)\n";
}

// Writes its own key into the object that is open, so it must be called while the root object is
// open. Unlike the text it lists the loops in full, with their points.
void writePartingLine(JsonWriter& json, const Results& r) {
    json.beginObject("partingLine");
    json.point("pull", partingPull(r).data());
    json.value("length", r.partingLine.length);
    json.beginArray("loops");
    for (const PartingLoop& loop : r.partingLine.loops) {
        json.beginObject();
        json.value("length", loop.length);
        json.value("closed", loop.closed);
        json.beginArray("points");
        for (const int v : loop.vertices) {
            // Coordinates are stored three to a vertex, so vertex 5 starts at index 15. toFile
            // takes them back from the analysis frame to the file's.
            const std::array<double, 3> q = r.read.frame.toFile(&r.read.mesh.coords[3 * static_cast<std::size_t>(v)]);
            json.point(nullptr, q.data());
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace

void printSummary(std::ostream& out, const Results& r) {
    // Extents and voxel positions below are worked out from this grid, so the ids in the results
    // must have been made on it.
    const GridPlan& g = r.grid.part.grid;
    double p[3];
    out << "Part: " << r.read.source << "\n";
    out << line("  mesh %d triangles, %d vertices, %s, volume %.4g mm^3\n", r.read.mesh.triangleCount(),
                r.read.mesh.vertexCount(), r.read.topology.closed() ? "closed" : "open", r.read.topology.signedVolume);
    out << line("  size %.3f x %.3f x %.3f mm, from (%.3f, %.3f, %.3f) mm\n", r.read.fileHi[0] - r.read.fileLo[0],
                r.read.fileHi[1] - r.read.fileLo[1], r.read.fileHi[2] - r.read.fileLo[2], r.read.fileLo[0],
                r.read.fileLo[1], r.read.fileLo[2]);
    // Tells the reader that x, y and z in the tables below are the grid's axes, while the
    // positions are the file's.
    if (r.read.frame.turned) {
        const std::array<double, 3>& d = r.read.frame.pull;
        out << line("  turned so that the pull direction (%.4f, %.4f, %.4f) is the grid's z; positions in the file's frame\n",
                    d[0], d[1], d[2]);
    }
    printCadSummary(out, r);
    out << line("  grid %d x %d x %d voxels of %g mm, %d part voxels, voxel volume %.4g mm^3, part volume %.4g mm^3\n",
                g.gridX, g.gridY, g.gridZ, g.voxelSize, r.grid.part.partVoxelCount, r.grid.voxelVolume, r.grid.part.partVolume);
    out << line("  projected area along x %.4g, y %.4g, z %.4g mm^2\n", r.grid.projectedArea[0], r.grid.projectedArea[1],
                r.grid.projectedArea[2]);

    out << line("Wall thickness (%s method): nominal %.3f mm (median), %d voxels examined\n",
                r.thickness.method.c_str(), r.thickness.nominal, r.thickness.examinedVoxels);
    // The thinnest and thickest figures are percentile values and not the extremes, so a few odd
    // voxels do not set them. The extremes follow in brackets. The id serves both as index into
    // values and as the voxel to locate.
    fileCentre(g, r.thickness.thinnestId, p);
    out << line("  thinnest %.3f mm at (%.2f, %.2f, %.2f) mm (%g %% of the part is thinner; single voxels down to %.3f mm)\n",
                r.thickness.values[r.thickness.thinnestId], p[0], p[1], p[2], kThinnestPercentile, r.thickness.lowest);
    fileCentre(g, r.thickness.thickestId, p);
    // The percentile counts from the thin end, so the share that is thicker is what remains: a
    // percentile of 99 would print 1 %.
    out << line("  thickest %.3f mm at (%.2f, %.2f, %.2f) mm (%g %% of the part is thicker; single voxels up to %.3f mm)\n",
                r.thickness.values[r.thickness.thickestId], p[0], p[1], p[2], 100.0 - kThickestPercentile, r.thickness.highest);
    for (std::size_t k = 0; k < r.thickness.classes.size(); ++k) {
        const VoxelList& c = r.thickness.classes[k];
        // The range is found from the class's place in the list, so the order of classes must stay
        // the one thicknessRange expects.
        const std::string range = thicknessRangeText(thicknessRange(r.thickness.limits, r.thickness.nominal, static_cast<int>(k)));
        // The share is of the voxels examined, which need not be the part's full voxel count.
        out << line("  %-22s %-28s %10zu  %6.2f %%  %s\n", c.name.c_str(), range.c_str(), c.ids.size(),
                    share(c.ids.size(), r.thickness.examinedVoxels), extentText(g, c.extent).c_str());
    }

    if (!r.thickness.ribs.empty())
        out << line("  ribs (%.1f to %.1f of the wall they stand on, the usual design; their voxels are in the thin classes above):\n",
                    kRibLowShare, kRibHighShare);
    // Rib voxels are already counted in the classes above, so they must not be added to those
    // figures.
    for (std::size_t k = 0; k < r.thickness.ribs.size() && k < kListedFindings; ++k) {
        const Rib& rib = r.thickness.ribs[k];
        out << line("    rib %.3f mm on a %.3f mm wall (%.2f of it), %d voxels, %s\n", rib.thicknessMm, rib.wallMm, rib.share,
                    rib.voxels, extentText(g, rib.extent).c_str());
    }

    out << line("Draft below %g degrees (triangles, share of surface area):\n", r.draft.thresholdDegrees);
    // The index picks the letter from "xyz": 0 prints x and 2 prints z. The triangles, percent and
    // extent lists share this axis order.
    for (int axis = 0; axis < 3; ++axis)
        out << line("  pull %c %10zu  %6.2f %%  %s\n", "xyz"[axis], r.draft.triangles[axis].size(),
                    r.draft.percent[axis], extentText(g, r.draft.extent[axis]).c_str());

    out << "Undercuts (voxels, share of rows leaving the part more than once):\n";
    // The count is of voxels but the percentage is of rows, so one cannot be worked out from the
    // other.
    for (int axis = 0; axis < 3; ++axis)
        out << line("  pull %c %10zu  %6.2f %%  %s\n", "xyz"[axis], r.undercuts.voxels[axis].ids.size(),
                    r.undercuts.percent[axis], extentText(g, r.undercuts.voxels[axis].extent).c_str());

    out << line("Knife edges (faces facing each other across a gap of at most %g mm%s): %zu voxels  %s\n",
                r.knives.threshold, r.knives.defaultThreshold ? ", the default; --knife MM sets it" : "",
                r.knives.edges.ids.size(), extentText(g, r.knives.edges.extent).c_str());
    // Left out when the mesh added nothing. The second figure is part of the first, not an
    // addition to it.
    if (r.knives.fromMesh > 0)
        out << line("  %lld of them across gaps under %g mm measured between the mesh's faces (%lld the grid holds "
                    "no gap for)\n", r.knives.fromMesh, r.knives.meshLimit, r.knives.onlyFromMesh);
    for (const std::size_t k : narrowestKnives(r)) {
        fileCentre(g, r.knives.edges.ids[k], p);
        out << line("  width %.3f mm at (%.2f, %.2f, %.2f) mm\n", r.knives.widths[k], p[0], p[1], p[2]);
    }

    printPartingLine(out, r);

    out << line("Fill: %s, injection time %g s, freeze-off temperature %.1f C, %zu gate(s), projection along %c\n",
                r.fill.material.c_str(), r.fill.injectionTime, r.fill.freezeOffC, r.fill.gateVoxels.size(), "xyz"[r.fill.pullAxis]);
    if (std::isfinite(r.fill.solverFreezeOffC))
        out << line("  the solver's freeze-off temperature %.1f C\n", r.fill.solverFreezeOffC);
    for (const auto& gate : r.fill.gateVoxels) {
        // Gates are held as x, y, z indices and fileCentre wants the single id, in which x runs
        // fastest. On a 10 x 20 x 30 grid the gate (3, 4, 5) is 3 + 10 * (4 + 20 * 5) = 1043.
        const unsigned int id = gate[0] + g.gridX * (gate[1] + static_cast<unsigned int>(g.gridY) * gate[2]);
        fileCentre(g, id, p);
        out << line("  gate at (%.2f, %.2f, %.2f) mm%s\n", p[0], p[1], p[2],
                    r.fill.gateChosenBySolver ? ", chosen by the solver (no --gate given)" : "");
    }
    // A single body says nothing new in the text, so the list appears from two up; the JSON gives
    // the bodies whatever their number.
    if (r.fill.bodies.size() > 1) {
        out << line("  %zu separate bodies:\n", r.fill.bodies.size());
        for (std::size_t k = 0; k < r.fill.bodies.size(); ++k)
            out << line("    body %zu: %lld voxels, %s, %s\n", k + 1, r.fill.bodies[k].voxels,
                        r.fill.bodies[k].voxelsReached > 0 ? "reached" : "not reached by any gate",
                        extentText(g, r.fill.bodies[k].extent).c_str());
    }
    if (r.fill.built) {
        out << line("  strip %zu segments, length %.2f mm, %zu voxels reached\n", r.fill.segments.size(), r.fill.stripLength,
                    r.fill.order.size());
        // Starting at 0 gives 0 for an empty cost list. A cost that is not a number loses the
        // comparison in std::max and is passed over.
        double highest = 0.0;
        for (const float c : r.fill.cost) highest = std::max(highest, static_cast<double>(c));
        // The last voxel is at size() - 1, which would wrap round to a huge index if nothing was
        // reached.
        if (!r.fill.order.empty())
            out << line("  the front reaches the last voxel at %.3f s; highest fill cost %.4g, %.4g mm normalised (x the voxel edge)\n",
                        fillTimeSeconds(r.fill, r.fill.order.size() - 1, r.grid.part.partVoxelCount), highest,
                        fillCostMm(highest, r.grid.part.grid.voxelSize));
    }
    else
        out << "  no strip: the fill solver gave no result\n";

    std::size_t welds = 0;
    // The flag adds 1 for a weld and 0 for a meld, and the melds are the rest: 7 lines with 4
    // flags set print as 4 weld and 3 meld.
    for (const WeldLine& w : r.weld.lines) welds += w.weld;
    // The angles and least length are taken from the shared constants and minLineLength, not from
    // the weld results. If lines come to be picked by other limits, this text and the JSON must
    // follow.
    out << line("Weld lines: %zu weld and %zu meld lines on the surface where fronts meet at %g degrees or more "
                "(weld from %g), at least %.2f mm long\n",
                welds, r.weld.lines.size() - welds, kMinMeetingAngleDegrees, kWeldAngleDegrees,
                minLineLength(r.grid.part.grid.voxelSize, r.thickness.nominal));
    for (std::size_t k = 0; k < r.weld.lines.size() && k < kListedFindings; ++k)
        out << line("  %s line %.2f mm long, fronts meet at %.0f degrees, %s\n", r.weld.lines[k].weld ? "weld" : "meld",
                    r.weld.lines[k].length, r.weld.lines[k].meetingAngle, extentText(g, r.weld.lines[k].extent).c_str());
    // The solver's own regions are separate from the lines above and are given as counts here; the
    // JSON describes them one by one.
    out << line("  (the solver's raw weld voxels: %zu in %zu regions, all in part.vti)\n", r.weld.ids.size(),
                r.weld.regions.size());

    printFillPressure(out, r);
    printEstimates(out, r);

    if (!r.warnings.empty()) {
        out << "Warnings:\n";
        for (const std::string& w : r.warnings) out << "  " << w << "\n";
    }
    if (!r.writtenFiles.empty()) {
        out << "Files written:\n";
        for (const std::string& f : r.writtenFiles) out << "  " << f << "\n";
    }
    // Each step ends with a comma and the total closes the line, so with no steps it reads as a
    // total of 0.00 s.
    out << "Time per step:";
    double total = 0.0;
    for (const auto& step : r.steps) {
        out << line(" %s %.2f s,", step.first.c_str(), step.second);
        // Adds the unrounded times, so the total can differ from the sum of the printed ones: two
        // steps of 0.004 s print as 0.00 each and 0.01 in all.
        total += step.second;
    }
    out << line(" total %.2f s\n", total);
}

// Names and nesting are what programs read, so renaming or moving a key breaks them. Each begin
// needs its matching end in the reverse order, and a null key marks an array element. The three
// calls that write whole sections depend on which object is open when they run.
void writeJson(std::ostream& out, const Results& r) {
    const GridPlan& g = r.grid.part.grid;
    JsonWriter json(out);
    double p[3];
    json.beginObject();
    json.beginObject("part");
    json.value("source", r.read.source);
    json.value("unit", r.read.unit);
    json.value("triangles", r.read.mesh.triangleCount());
    json.value("vertices", r.read.mesh.vertexCount());
    json.value("closed", r.read.topology.closed());
    json.value("openEdges", static_cast<long long>(r.read.topology.openEdges));
    json.value("meshVolume", r.read.topology.signedVolume);
    json.point("min", r.read.fileLo);
    json.point("max", r.read.fileHi);
    // Called before the part object is closed, so the CAD members land inside "part".
    writeCadJson(json, r);
    json.endObject();

    json.beginObject("pull");
    // Written whether or not the part was turned. The parting line's pull comes from the fill's
    // axis when it was not, so the two are separate figures.
    json.point("direction", r.read.frame.pull.data());
    json.value("turned", r.read.frame.turned);
    json.beginArray("rotation");
    for (double v : r.read.frame.rotation) json.value(nullptr, v);
    json.endArray();
    json.endObject();

    json.beginObject("grid");
    json.beginArray("dimensions");
    json.value(nullptr, g.gridX);
    json.value(nullptr, g.gridY);
    json.value(nullptr, g.gridZ);
    json.endArray();
    // The origin is written as the grid holds it, while voxel positions elsewhere in the object go
    // through fileCentre.
    json.point("origin", g.origin);
    json.value("voxelSize", g.voxelSize);
    json.value("partVoxels", r.grid.part.partVoxelCount);
    json.value("voxelVolume", r.grid.voxelVolume);
    json.value("partVolume", r.grid.part.partVolume);
    json.value("insideByRayVotes", r.grid.part.votedInside);
    // Counted in units of 1024 * 1024 bytes: 52428800 bytes are written as 50.
    json.value("memoryEstimateMB", r.grid.memoryEstimateBytes / (1024.0 * 1024.0));
    json.beginArray("projectedArea");
    for (int axis = 0; axis < 3; ++axis) json.value(nullptr, r.grid.projectedArea[axis]);
    json.endArray();
    json.endObject();

    json.beginObject("thickness");
    json.value("nominal", static_cast<double>(r.thickness.nominal));
    json.value("examined", r.thickness.examinedVoxels);
    json.value("method", r.thickness.method);
    json.beginObject("thinnest");
    json.value("value", static_cast<double>(r.thickness.values[r.thickness.thinnestId]));
    fileCentre(g, r.thickness.thinnestId, p);
    json.point("at", p);
    json.value("percentile", kThinnestPercentile);
    json.endObject();
    json.beginObject("thickest");
    json.value("value", static_cast<double>(r.thickness.values[r.thickness.thickestId]));
    fileCentre(g, r.thickness.thickestId, p);
    json.point("at", p);
    // Here the percentile itself is written, where the text gives the share of the part above it.
    json.value("percentile", kThickestPercentile);
    json.endObject();
    json.value("lowestVoxel", static_cast<double>(r.thickness.lowest));
    json.value("highestVoxel", static_cast<double>(r.thickness.highest));
    json.beginObject("limits");
    // The names pair with the limits by position, so the two orders must change together. They do
    // not run from thin to thick: the extremes come after the four inner limits, and the tolerance
    // is last.
    const char* limitNames[7] = {"farTooThin", "tooThin", "tooThick", "farTooThick", "extremelyThin", "extremelyThick",
                                 "tolerance"};
    for (int k = 0; k < 7; ++k) json.value(limitNames[k], static_cast<double>(r.thickness.limits[k]));
    json.endObject();
    json.beginArray("classes");
    for (std::size_t k = 0; k < r.thickness.classes.size(); ++k) {
        const VoxelList& c = r.thickness.classes[k];
        json.beginObject();
        json.value("name", c.name);
        json.value("count", static_cast<long long>(c.ids.size()));
        json.value("percent", share(c.ids.size(), r.thickness.examinedVoxels));
        writeExtent(json, "extent", g, c.extent);
        const ThicknessRange range = thicknessRange(r.thickness.limits, r.thickness.nominal, static_cast<int>(k));
        // Only the bounds that the class has are written, so a reader must take a missing key as
        // no bound on that side.
        json.beginObject("range");
        if (range.hasFrom) json.value("from", range.from);
        if (range.hasBelow) json.value("below", range.below);
        if (range.hasAbove) json.value("above", range.above);
        if (range.hasUpTo) json.value("upTo", range.upTo);
        json.endObject();
        json.endObject();
    }
    json.endArray();
    // The limits are written even when no rib was found, so that an empty list can be told from a
    // missing check.
    json.beginObject("ribShare");
    json.value("from", kRibLowShare);
    json.value("upTo", kRibHighShare);
    json.endObject();
    json.beginArray("ribs");
    for (const Rib& rib : r.thickness.ribs) {
        json.beginObject();
        json.value("thicknessMm", rib.thicknessMm);
        json.value("wallMm", rib.wallMm);
        json.value("share", rib.share);
        json.value("voxels", rib.voxels);
        writeExtent(json, "extent", g, rib.extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("draft");
    json.value("thresholdDegrees", r.draft.thresholdDegrees);
    json.beginArray("axes");
    for (int axis = 0; axis < 3; ++axis) {
        json.beginObject();
        // Builds a one-letter string from the axis number, so axis 1 is written as "y".
        json.value("axis", std::string(1, "xyz"[axis]));
        json.value("triangles", static_cast<long long>(r.draft.triangles[axis].size()));
        json.value("areaPercent", r.draft.percent[axis]);
        writeExtent(json, "extent", g, r.draft.extent[axis]);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("undercuts");
    json.beginArray("axes");
    for (int axis = 0; axis < 3; ++axis) {
        json.beginObject();
        json.value("axis", std::string(1, "xyz"[axis]));
        json.value("voxels", static_cast<long long>(r.undercuts.voxels[axis].ids.size()));
        // A share of rows, as in the text, and named so that it is not read as a share of the
        // voxels.
        json.value("rowPercent", r.undercuts.percent[axis]);
        writeExtent(json, "extent", g, r.undercuts.voxels[axis].extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("knifeEdges");
    json.value("threshold", r.knives.threshold);
    json.value("voxels", static_cast<long long>(r.knives.edges.ids.size()));
    json.value("defaultThreshold", r.knives.defaultThreshold);
    json.value("probedFrom", "voxel surface");
    json.value("stepLength", r.knives.stepLength);
    json.value("droppedWithoutGap", r.knives.droppedNoGap);
    json.value("meshGapBelow", r.knives.meshLimit);
    json.value("fromMesh", r.knives.fromMesh);
    json.value("onlyFromMesh", r.knives.onlyFromMesh);
    writeExtent(json, "extent", g, r.knives.edges.extent);
    json.beginArray("narrowest");
    // These are the same entries as in the text, at most ten; "voxels" above holds the full count.
    for (const std::size_t k : narrowestKnives(r)) {
        json.beginObject();
        json.value("width", static_cast<double>(r.knives.widths[k]));
        fileCentre(g, r.knives.edges.ids[k], p);
        json.point("at", p);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    writePartingLine(json, r);

    json.beginObject("fill");
    json.value("material", r.fill.material);
    json.value("injectionTime", r.fill.injectionTime);
    json.value("freezeOffTemperatureC", r.fill.freezeOffC);
    json.value("solverFreezeOffTemperatureC", r.fill.solverFreezeOffC);
    json.value("projectionAxis", std::string(1, "xyz"[r.fill.pullAxis]));
    json.beginArray("gates");
    for (const auto& gate : r.fill.gateVoxels) {
        // The same id as in the text report, x fastest and then y; the two must change together if
        // the grid's order does.
        const unsigned int id = gate[0] + g.gridX * (gate[1] + static_cast<unsigned int>(g.gridY) * gate[2]);
        fileCentre(g, id, p);
        json.point(nullptr, p);
    }
    json.endArray();
    json.value("gateChosenBySolver", r.fill.gateChosenBySolver);
    json.beginArray("bodies");
    for (const Body& body : r.fill.bodies) {
        json.beginObject();
        json.value("voxels", body.voxels);
        json.value("voxelsReached", body.voxelsReached);
        // One voxel reached is enough, so a body filled in part also counts as reached. Compare
        // the two counts to see how far it filled.
        json.value("reached", body.voxelsReached > 0);
        // Only a CAD part has solids to name, so for others the key is absent.
        if (r.read.isCad) json.value("solid", solidOfBody(r, body));
        writeExtent(json, "extent", g, body.extent);
        json.endObject();
    }
    json.endArray();
    // False means the solver gave no result. The fill figures that follow are still written, so a
    // reader should look at this key first.
    json.value("built", r.fill.built);
    json.value("segments", static_cast<long long>(r.fill.segments.size()));
    json.value("stripLength", r.fill.stripLength);
    json.value("voxelsReached", static_cast<long long>(r.fill.order.size()));
    {
        // The same search as in the text, but made without asking whether the strip was built;
        // with no costs it writes 0.
        double highest = 0.0;
        for (const float c : r.fill.cost) highest = std::max(highest, static_cast<double>(c));
        json.value("maxFillCost", highest);
        json.value("maxFillCostMm", fillCostMm(highest, g.voxelSize));
        // Lets a reader turn costs in voxel units into millimetres without taking the voxel size
        // from the grid object.
        json.value("fillCostMmPerUnit", g.voxelSize);
        json.value("fillTimeSeconds",
                   r.fill.order.empty() ? 0.0 : fillTimeSeconds(r.fill, r.fill.order.size() - 1, r.grid.part.partVoxelCount));
        json.value("fillTimeFrom", "injection time x share of the part's volume filled when the front arrives");
    }
    json.endObject();

    json.beginObject("weldLines");
    json.value("voxels", static_cast<long long>(r.weld.ids.size()));
    json.beginArray("regions");
    for (const WeldRegion& region : r.weld.regions) {
        json.beginObject();
        json.value("voxels", region.voxelCount);
        json.value("maxScore", static_cast<double>(region.maxScore));
        writeExtent(json, "extent", g, region.extent);
        json.endObject();
    }
    json.endArray();
    json.value("minMeetingAngleDegrees", kMinMeetingAngleDegrees);
    json.value("weldAngleDegrees", kWeldAngleDegrees);
    json.value("minLineLength", minLineLength(g.voxelSize, r.thickness.nominal));
    json.beginArray("lines");
    for (const WeldLine& w : r.weld.lines) {
        json.beginObject();
        // A line's kind is settled by its flag; the angles written above let a reader see where
        // the limit lies.
        json.value("kind", w.weld ? "weld" : "meld");
        json.value("meetingAngleDegrees", w.meetingAngle);
        json.value("length", w.length);
        json.value("voxels", w.voxelCount);
        writeExtent(json, "extent", g, w.extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    // Called with just the root object open, so what these two write becomes part of the root and
    // not of the weld lines.
    writeFillPressureJson(json, r);
    writeEstimatesJson(json, r);

    json.beginArray("warnings");
    for (const std::string& w : r.warnings) json.value(nullptr, w);
    json.endArray();
    json.beginArray("files");
    // A file appears here only if it was added to the list before this call, and that goes for the
    // JSON file too.
    for (const std::string& f : r.writtenFiles) json.value(nullptr, f);
    json.endArray();
    json.beginObject("seconds");
    // Step names become keys, so they must differ, or the object would hold the same key twice. No
    // total is written; a reader adds the values.
    for (const auto& step : r.steps) json.value(step.first.c_str(), step.second);
    json.endObject();
    json.beginObject("peakMemoryMB");
    for (const auto& step : r.peakMemory) json.value(step.first.c_str(), step.second);
    json.endObject();
    json.beginObject("solverSeconds");
    // Times of the library's calls within the fill and weld line steps, so adding them to
    // "seconds" would count them twice. The text report leaves them out, as it does the peak
    // memory.
    for (const auto& step : r.solverSeconds) json.value(step.first.c_str(), step.second);
    json.endObject();
    json.endObject();
}

}  // namespace velidor::host
