/*
 * Presents one finished set of results twice: as indented text for a person and as a JSON document
 * for programs. Both writers walk the results in nearly the same order and share the helpers for
 * percentages and for choosing the narrowest knife edges, so those figures agree. The results are
 * only read; apart from small derivations such as voxel positions, percentages and totals, the
 * figures must be complete before either writer is called. The estimates section is delegated in
 * both, to a function that receives the same stream or JSON writer.
 */
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>
#include <string>

#include "estimates_report.h"
#include "json_writer.h"
#include "thickness_figures.h"
#include "thickness_limits.h"
#include "weld_regions.h"

namespace velidor::host {

namespace {

// Caps the knife edges in both outputs and the weld lines in the text. The JSON lists every weld
// line.
constexpr std::size_t kListedFindings = 10;

// The attribute lets the compiler check the arguments against the pattern, which is parameter 1,
// with the values starting at parameter 2.
std::string line(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* pattern, ...) {
    // vsnprintf cuts the result at 511 characters plus the terminator. Text of open length, such
    // as the source, the warnings and the file names, is therefore streamed directly by
    // printSummary instead of passing through here.
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

std::string extentText(const Extent& e) {
    // An empty extent has no corners worth printing, so the dash keeps the column filled.
    if (e.empty) return "-";
    return line("(%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f) mm", e.lo[0], e.lo[1], e.lo[2], e.hi[0], e.hi[1], e.hi[2]);
}

// Percentage of total, for example 3 of 12 gives 25. A total of zero or less gives 0 instead of a
// division by zero.
double share(std::size_t count, int total) { return total > 0 ? 100.0 * static_cast<double>(count) / total : 0.0; }

// Knife edges narrowest first, ties in list order.
std::vector<std::size_t> narrowestKnives(const Results& r) {
    // Positions are sorted, not widths, because a position finds both the voxel id and its width;
    // knifeWidths must have an entry for each id. Widths 0.4, 0.2, 0.4 give the order 1, 0, 2.
    std::vector<std::size_t> order(r.knifeEdges.ids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return r.knifeWidths[a] < r.knifeWidths[b]; });
    if (order.size() > kListedFindings) order.resize(kListedFindings);
    return order;
}

void writeExtent(JsonWriter& json, const char* key, const Extent& e) {
    // The key is written even for an empty extent, as an object without members, so a consumer
    // must test for "min" before using it.
    if (e.empty) {
        json.beginObject(key);
        json.endObject();
        return;
    }
    json.beginObject(key);
    json.point("min", e.lo);
    json.point("max", e.hi);
    json.endObject();
}

}  // namespace

void printSummary(std::ostream& out, const Results& r) {
    const GridPlan& g = r.part.grid;
    double p[3];
    out << "Part: " << r.source << "\n";
    out << line("  mesh %d triangles, %d vertices, %s, volume %.4g mm^3\n", r.mesh.triangleCount(),
                r.mesh.vertexCount(), r.topology.closed() ? "closed" : "open", r.topology.signedVolume);
    out << line("  size %.3f x %.3f x %.3f mm, from (%.3f, %.3f, %.3f) mm\n", r.meshHi[0] - r.meshLo[0],
                r.meshHi[1] - r.meshLo[1], r.meshHi[2] - r.meshLo[2], r.meshLo[0], r.meshLo[1], r.meshLo[2]);
    out << line("  grid %d x %d x %d voxels of %g mm, %d part voxels, voxel volume %.4g mm^3, part volume %.4g mm^3\n",
                g.gridX, g.gridY, g.gridZ, g.voxelSize, r.part.partVoxelCount, r.voxelVolume, r.part.partVolume);
    out << line("  projected area along x %.4g, y %.4g, z %.4g mm^2\n", r.projectedArea[0], r.projectedArea[1],
                r.projectedArea[2]);

    out << line("Wall thickness (%s method): nominal %.3f mm (median), %d voxels examined\n",
                r.thicknessMethod.c_str(), r.nominalThickness, r.examinedVoxels);
    // thinnestId is the voxel standing at the low percentile, not the absolute minimum. The
    // minimum is printed beside it as lowestThickness, so one odd voxel does not pass for the
    // part's thinnest wall. The id must be a valid index into r.thickness.
    voxelCentre(g, r.thinnestId, p);
    out << line("  thinnest %.3f mm at (%.2f, %.2f, %.2f) mm (%g %% of the part is thinner; single voxels down to %.3f mm)\n",
                r.thickness[r.thinnestId], p[0], p[1], p[2], kThinnestPercentile, r.lowestThickness);
    voxelCentre(g, r.thickestId, p);
    // The percentile is turned round for this sentence: a percentile of 99 would print as 1 % of
    // the part being thicker.
    out << line("  thickest %.3f mm at (%.2f, %.2f, %.2f) mm (%g %% of the part is thicker; single voxels up to %.3f mm)\n",
                r.thickness[r.thickestId], p[0], p[1], p[2], 100.0 - kThickestPercentile, r.highestThickness);
    for (std::size_t k = 0; k < r.thicknessClasses.size(); ++k) {
        const VoxelList& c = r.thicknessClasses[k];
        // The class's position in the list selects its range, so thicknessClasses must keep the
        // order that thicknessRange numbers them by. The JSON writer relies on the same pairing.
        const std::string range = thicknessRangeText(thicknessRange(r.limits, r.nominalThickness, static_cast<int>(k)));
        out << line("  %-22s %-28s %10zu  %6.2f %%  %s\n", c.name.c_str(), range.c_str(), c.ids.size(),
                    share(c.ids.size(), r.examinedVoxels), extentText(c.extent).c_str());
    }

    out << line("Draft below %g degrees (triangles, share of surface area):\n", r.draftThresholdDegrees);
    // Indexing the string "xyz" turns axis 0, 1 or 2 into its letter. The per-axis arrays here and
    // below use that same numbering.
    for (int axis = 0; axis < 3; ++axis)
        out << line("  pull %c %10zu  %6.2f %%  %s\n", "xyz"[axis], r.lowDraftTriangles[axis].size(),
                    r.lowDraftPercent[axis], extentText(r.lowDraftExtent[axis]).c_str());

    out << "Undercuts (voxels, share of rows leaving the part more than once):\n";
    for (int axis = 0; axis < 3; ++axis)
        out << line("  pull %c %10zu  %6.2f %%  %s\n", "xyz"[axis], r.undercuts[axis].ids.size(),
                    r.undercutPercent[axis], extentText(r.undercuts[axis].extent).c_str());

    out << line("Knife edges (faces facing each other across a gap of at most %g mm%s): %zu voxels  %s\n",
                r.knifeThreshold, r.knifeDefaultThreshold ? ", the default; --knife MM sets it" : "",
                r.knifeEdges.ids.size(), extentText(r.knifeEdges.extent).c_str());
    // k is a position in the full knife list, so it is valid for the ids and the widths alike.
    for (const std::size_t k : narrowestKnives(r)) {
        voxelCentre(g, r.knifeEdges.ids[k], p);
        out << line("  width %.3f mm at (%.2f, %.2f, %.2f) mm\n", r.knifeWidths[k], p[0], p[1], p[2]);
    }

    out << line("Fill: %s, injection time %g s, freeze-off temperature %.1f C, %zu gate(s), projection along %c\n",
                r.material.c_str(), r.injectionTime, r.freezeOffC, r.gateVoxels.size(), "xyz"[r.pullAxis]);
    // A solver temperature that is NaN or infinite is left out of the text, rather than printed as
    // a number.
    if (std::isfinite(r.solverFreezeOffC))
        out << line("  the solver's freeze-off temperature %.1f C\n", r.solverFreezeOffC);
    for (const auto& gate : r.gateVoxels) {
        // Flattens the gate's x, y, z indices into a voxel id, x running fastest and z slowest. On
        // a grid 10 wide and 8 deep, gate (3, 2, 1) becomes 3 + 10 * (2 + 8 * 1) = 103. The
        // indices must lie inside the grid for the printed centre to be right.
        const unsigned int id = gate[0] + g.gridX * (gate[1] + static_cast<unsigned int>(g.gridY) * gate[2]);
        voxelCentre(g, id, p);
        out << line("  gate at (%.2f, %.2f, %.2f) mm%s\n", p[0], p[1], p[2],
                    r.gateChosenBySolver ? ", chosen by the solver (no --gate given)" : "");
    }
    // A part in one piece needs no list here. With several bodies, each is numbered from 1 and
    // marked reached as soon as the fill has entered one of its voxels.
    if (r.bodies.size() > 1) {
        out << line("  %zu separate bodies:\n", r.bodies.size());
        for (std::size_t k = 0; k < r.bodies.size(); ++k)
            out << line("    body %zu: %lld voxels, %s, %s\n", k + 1, r.bodies[k].voxels,
                        r.bodies[k].voxelsReached > 0 ? "reached" : "not reached by any gate",
                        extentText(r.bodies[k].extent).c_str());
    }
    if (r.fillBuilt)
        out << line("  strip %zu segments, length %.2f mm, %zu voxels reached\n", r.segments.size(), r.stripLength,
                    r.fillOrder.size());
    else
        out << "  no strip: the fill solver gave no result\n";

    std::size_t welds = 0;
    // Adding the flag counts the welds, and the remaining lines are melds: 5 lines with 2 flagged
    // print as 2 weld and 3 meld.
    for (const WeldLine& w : r.weldLines) welds += w.weld;
    out << line("Weld lines: %zu weld and %zu meld lines on the surface where fronts meet at %g degrees or more "
                "(weld from %g), at least %d voxels long\n",
                welds, r.weldLines.size() - welds, kMinMeetingAngleDegrees, kWeldAngleDegrees, kMinLineSpanVoxels);
    // Takes the first entries in the order weldLines already has; nothing is sorted here, unlike
    // the knife edges.
    for (std::size_t k = 0; k < r.weldLines.size() && k < kListedFindings; ++k)
        out << line("  %s line %.2f mm long, fronts meet at %.0f degrees, %s\n", r.weldLines[k].weld ? "weld" : "meld",
                    r.weldLines[k].length, r.weldLines[k].meetingAngle, extentText(r.weldLines[k].extent).c_str());
    out << line("  (the solver's raw weld voxels: %zu in %zu regions, all in part.vti)\n", r.weldIds.size(),
                r.weldRegions.size());

    printEstimates(out, r);

    if (!r.warnings.empty()) {
        out << "Warnings:\n";
        for (const std::string& w : r.warnings) out << "  " << w << "\n";
    }
    if (!r.writtenFiles.empty()) {
        out << "Files written:\n";
        for (const std::string& f : r.writtenFiles) out << "  " << f << "\n";
    }
    out << "Time per step:";
    // The total is the sum of the listed steps, not a separate measurement, so time spent between
    // steps is absent. Steps of 1.5 and 0.25 seconds end in a total of 1.75.
    double total = 0.0;
    for (const auto& step : r.steps) {
        out << line(" %s %.2f s,", step.first.c_str(), step.second);
        total += step.second;
    }
    out << line(" total %.2f s\n", total);
}

// Builds one root object, section by section. Each beginObject or beginArray needs its matching
// end in the same nesting order, and a section added here must close everything it opened before
// the next one starts. The key names are what consumers read, so renaming one breaks them even
// though the code still compiles.
void writeJson(std::ostream& out, const Results& r) {
    const GridPlan& g = r.part.grid;
    JsonWriter json(out);
    double p[3];
    json.beginObject();
    json.beginObject("part");
    json.value("source", r.source);
    json.value("unit", r.unit);
    json.value("triangles", r.mesh.triangleCount());
    json.value("vertices", r.mesh.vertexCount());
    json.value("closed", r.topology.closed());
    json.value("openEdges", static_cast<long long>(r.topology.openEdges));
    json.value("meshVolume", r.topology.signedVolume);
    json.point("min", r.meshLo);
    json.point("max", r.meshHi);
    json.endObject();

    json.beginObject("grid");
    json.beginArray("dimensions");
    // Array elements have no key, hence the null first argument; the position carries the meaning,
    // here x, y, z.
    json.value(nullptr, g.gridX);
    json.value(nullptr, g.gridY);
    json.value(nullptr, g.gridZ);
    json.endArray();
    json.point("origin", g.origin);
    json.value("voxelSize", g.voxelSize);
    json.value("partVoxels", r.part.partVoxelCount);
    json.value("voxelVolume", r.voxelVolume);
    json.value("partVolume", r.part.partVolume);
    json.value("insideByRayVotes", r.part.votedInside);
    json.beginArray("projectedArea");
    for (int axis = 0; axis < 3; ++axis) json.value(nullptr, r.projectedArea[axis]);
    json.endArray();
    json.endObject();

    json.beginObject("thickness");
    json.value("nominal", static_cast<double>(r.nominalThickness));
    json.value("examined", r.examinedVoxels);
    json.value("method", r.thicknessMethod);
    json.beginObject("thinnest");
    json.value("value", static_cast<double>(r.thickness[r.thinnestId]));
    voxelCentre(g, r.thinnestId, p);
    json.point("at", p);
    // The percentile travels with the value so that a consumer can tell it from the extreme single
    // voxels, written below as lowestVoxel and highestVoxel.
    json.value("percentile", kThinnestPercentile);
    json.endObject();
    json.beginObject("thickest");
    json.value("value", static_cast<double>(r.thickness[r.thickestId]));
    voxelCentre(g, r.thickestId, p);
    json.point("at", p);
    json.value("percentile", kThickestPercentile);
    json.endObject();
    json.value("lowestVoxel", static_cast<double>(r.lowestThickness));
    json.value("highestVoxel", static_cast<double>(r.highestThickness));
    json.beginObject("limits");
    // Names are paired with r.limits by position. Reordering either side alone would label values
    // wrongly, and a further limit needs a name here and a larger count in the loop.
    const char* limitNames[7] = {"farTooThin", "tooThin", "tooThick", "farTooThick", "extremelyThin", "extremelyThick",
                                 "tolerance"};
    for (int k = 0; k < 7; ++k) json.value(limitNames[k], static_cast<double>(r.limits[k]));
    json.endObject();
    json.beginArray("classes");
    for (std::size_t k = 0; k < r.thicknessClasses.size(); ++k) {
        const VoxelList& c = r.thicknessClasses[k];
        json.beginObject();
        json.value("name", c.name);
        json.value("count", static_cast<long long>(c.ids.size()));
        json.value("percent", share(c.ids.size(), r.examinedVoxels));
        writeExtent(json, "extent", c.extent);
        const ThicknessRange range = thicknessRange(r.limits, r.nominalThickness, static_cast<int>(k));
        json.beginObject("range");
        // Only the bounds a class has are written. A missing key means the class is open on that
        // side, so a consumer must not read it as 0.
        if (range.hasFrom) json.value("from", range.from);
        if (range.hasBelow) json.value("below", range.below);
        if (range.hasAbove) json.value("above", range.above);
        if (range.hasUpTo) json.value("upTo", range.upTo);
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("draft");
    json.value("thresholdDegrees", r.draftThresholdDegrees);
    json.beginArray("axes");
    for (int axis = 0; axis < 3; ++axis) {
        json.beginObject();
        // The one-character string makes the axis a JSON string such as "x".
        json.value("axis", std::string(1, "xyz"[axis]));
        json.value("triangles", static_cast<long long>(r.lowDraftTriangles[axis].size()));
        json.value("areaPercent", r.lowDraftPercent[axis]);
        writeExtent(json, "extent", r.lowDraftExtent[axis]);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("undercuts");
    json.beginArray("axes");
    for (int axis = 0; axis < 3; ++axis) {
        json.beginObject();
        json.value("axis", std::string(1, "xyz"[axis]));
        json.value("voxels", static_cast<long long>(r.undercuts[axis].ids.size()));
        json.value("rowPercent", r.undercutPercent[axis]);
        writeExtent(json, "extent", r.undercuts[axis].extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("knifeEdges");
    json.value("threshold", r.knifeThreshold);
    json.value("voxels", static_cast<long long>(r.knifeEdges.ids.size()));
    json.value("defaultThreshold", r.knifeDefaultThreshold);
    json.value("probedFrom", "voxel surface");
    json.value("stepLength", r.knifeStepLength);
    json.value("droppedWithoutGap", r.knifeDroppedNoGap);
    writeExtent(json, "extent", r.knifeEdges.extent);
    json.beginArray("narrowest");
    // Uses the same selection as the text summary, so both name the same edges in the same order.
    // The voxel count above still covers all of them.
    for (const std::size_t k : narrowestKnives(r)) {
        json.beginObject();
        json.value("width", static_cast<double>(r.knifeWidths[k]));
        voxelCentre(g, r.knifeEdges.ids[k], p);
        json.point("at", p);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    json.beginObject("fill");
    json.value("material", r.material);
    json.value("injectionTime", r.injectionTime);
    json.value("freezeOffTemperatureC", r.freezeOffC);
    json.value("solverFreezeOffTemperatureC", r.solverFreezeOffC);
    json.value("projectionAxis", std::string(1, "xyz"[r.pullAxis]));
    json.beginArray("gates");
    for (const auto& gate : r.gateVoxels) {
        // Same flattening as in printSummary, x fastest, so both outputs place a gate at the same
        // point.
        const unsigned int id = gate[0] + g.gridX * (gate[1] + static_cast<unsigned int>(g.gridY) * gate[2]);
        voxelCentre(g, id, p);
        json.point(nullptr, p);
    }
    json.endArray();
    json.value("gateChosenBySolver", r.gateChosenBySolver);
    json.beginArray("bodies");
    // Unlike the text, the list is written for a single body too.
    for (const Body& body : r.bodies) {
        json.beginObject();
        json.value("voxels", body.voxels);
        json.value("voxelsReached", body.voxelsReached);
        // Derived from the count just above, so the flag and the number cannot disagree.
        json.value("reached", body.voxelsReached > 0);
        writeExtent(json, "extent", body.extent);
        json.endObject();
    }
    json.endArray();
    // The segment count, strip length and reached voxels follow whether or not a strip was built;
    // "built" tells a consumer if they describe a real result.
    json.value("built", r.fillBuilt);
    json.value("segments", static_cast<long long>(r.segments.size()));
    json.value("stripLength", r.stripLength);
    json.value("voxelsReached", static_cast<long long>(r.fillOrder.size()));
    json.endObject();

    json.beginObject("weldLines");
    json.value("voxels", static_cast<long long>(r.weldIds.size()));
    json.beginArray("regions");
    for (const WeldRegion& region : r.weldRegions) {
        json.beginObject();
        json.value("voxels", region.voxelCount);
        json.value("maxScore", static_cast<double>(region.maxScore));
        writeExtent(json, "extent", region.extent);
        json.endObject();
    }
    json.endArray();
    json.value("minMeetingAngleDegrees", kMinMeetingAngleDegrees);
    json.value("weldAngleDegrees", kWeldAngleDegrees);
    // Converted from voxels to mm, whereas the text prints the voxel count. A minimum of 5 voxels
    // of 0.4 mm would be written as 2.
    json.value("minLineLength", kMinLineSpanVoxels * g.voxelSize);
    json.beginArray("lines");
    for (const WeldLine& w : r.weldLines) {
        json.beginObject();
        json.value("kind", w.weld ? "weld" : "meld");
        json.value("meetingAngleDegrees", w.meetingAngle);
        json.value("length", w.length);
        json.value("voxels", w.voxelCount);
        writeExtent(json, "extent", w.extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();

    // The writer is handed over with the root object open, and the sections after this call depend
    // on getting it back at that same level.
    writeEstimatesJson(json, r);

    // Warnings and files are written even when empty, so consumers find the arrays in every
    // document; the text drops the whole heading instead.
    json.beginArray("warnings");
    for (const std::string& w : r.warnings) json.value(nullptr, w);
    json.endArray();
    json.beginArray("files");
    for (const std::string& f : r.writtenFiles) json.value(nullptr, f);
    json.endArray();
    json.beginObject("seconds");
    // Step names become the keys, so they need to be distinct: two equal names would put a
    // duplicate key into the object. No total is written; a consumer adds up the values.
    for (const auto& step : r.steps) json.value(step.first.c_str(), step.second);
    json.endObject();
    json.endObject();
}

}  // namespace velidor::host
