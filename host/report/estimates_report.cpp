/*
 * Reports the shot weight, clamp force, cooling time, air traps and sink-mark risks of a run, as
 * text and as JSON. The text leaves the whole section out when the estimates were not computed,
 * while the JSON writes its object either way, so its reader has to look at "computed" first.
 * Positions are held in the analysis frame and turned into the part file's frame on the way out,
 * by toFile in the text and by writePosition and writeExtent in the JSON.
 */
#include "report/estimates_report.h"

#include <string>

#include "base/text_format.h"
#include "estimates/sink_marks.h"
#include "report/file_positions.h"

namespace velidor::host {

void printEstimates(std::ostream& out, const Results& r) {
    const Estimates& e = r.estimates;
    if (!e.computed) return;
    out << "Estimates:\n";
    out << format("  shot %.3f cm^3", e.volumeCm3) << (e.volumeFromMesh ? " (mesh volume)" : " (voxel volume)")
        << format(", %.2f g at %.0f kg/m^3\n", e.weightG, e.solidDensityKgM3);
    // pullAxis picks a letter out of "xyz" and must be 0, 1 or 2; 2 prints z.
    out << format("  clamp force %.1f kN: projected area %.1f mm^2 along ", e.clampForceKN, e.projectedAreaMm2)
        << "xyz"[e.pullAxis] << format(" at %.0f MPa cavity pressure\n", e.settings.cavityPressureMPa);
    // A second clamp force, from the computed pressures instead of the one assumed cavity pressure
    // above. It is shown only when the pressures were computed.
    if (r.pressure.computed)
        out << format("  clamp force %.1f kN from the computed end-of-fill cavity pressures over that area\n",
                    r.pressure.clampForceKN);
    const std::array<double, 3> wallAt = r.grid.part.grid.frame.toFile(e.wallAt);
    out << format("  cooling %.2f s for the thickest wall section, %.3f mm at", e.coolingSeconds, e.wallMm)
        << format(" (%.2f, %.2f, %.2f) mm (diffusivity %.4f mm^2/s,", wallAt[0], wallAt[1], wallAt[2], e.diffusivityMm2PerS)
        << format(" melt %.0f C, mould %.0f C, ejection %.0f C)\n", e.meltC, e.mouldC, e.ejectC);
    out << format("  air traps (where the front closes last; vent there): %.0f\n", static_cast<double>(e.airTraps.size()));
    const PartFrame& frame = r.grid.part.grid.frame;
    // fillShare is a fraction, so 0.85 is printed as 85 %; the JSON keeps the 0.85.
    for (const AirTrap& t : e.airTraps) {
        const std::array<double, 3> at = frame.toFile(t.position);
        out << format("    at (%.2f, %.2f, %.2f) mm, ", at[0], at[1], at[2])
            << format("filled at %.0f %% of the highest fill cost, at %.3f s\n", 100.0 * t.fillShare, t.fillTimeSeconds);
    }
    // The ratio from ribRootRatio is taken relative to the nominal wall, so 1.1 would print as 110
    // %. The corners left out of the list are mentioned only when there are some; otherwise the
    // pattern is a bare line end and the extra argument is ignored.
    out << format("  sink-mark risks (deepest ball above %.0f %% of the nominal by more than %.1f voxel): %.0f",
                100.0 * ribRootRatio(e.settings.ribFraction), kLimitMarginVoxels, static_cast<double>(e.sinkRisks.size()))
        << format(e.sinkCornersSkipped > 0 ? " (%.0f corner(s) where two walls meet are not)\n" : "\n",
                static_cast<double>(e.sinkCornersSkipped));
    for (const SinkRisk& s : e.sinkRisks) {
        // The text places a risk at its deepest ball; the JSON gives the region's own position and
        // extent as well.
        const std::array<double, 3> at = frame.toFile(s.ballAt);
        out << "    " << s.kind << format(", %.0f voxels, deepest ball %.3f mm on a %.3f mm wall, ", s.voxels, s.deepestBallMm, s.wallMm)
            << format("at (%.2f, %.2f, %.2f) mm\n", at[0], at[1], at[2]);
    }
}

void writeEstimatesJson(JsonWriter& json, const Results& r) {
    const Estimates& e = r.estimates;
    json.beginObject("estimates");
    json.value("computed", e.computed);
    json.beginObject("shot");
    json.value("volumeCm3", e.volumeCm3);
    json.value("volumeFrom", e.volumeFromMesh ? "mesh" : "voxels");
    json.value("solidDensityKgM3", e.solidDensityKgM3);
    json.value("weightG", e.weightG);
    json.endObject();
    json.beginObject("clamp");
    // The axis goes out as a string of one letter, by the same index as in the text report.
    json.value("pullAxis", std::string(1, "xyz"[e.pullAxis]));
    json.value("projectedAreaMm2", e.projectedAreaMm2);
    json.value("cavityPressureMPa", e.settings.cavityPressureMPa);
    json.value("forceKN", e.clampForceKN);
    // Written whether or not the pressures were computed, unlike the matching line of the text
    // report.
    json.value("forceFromPressureKN", r.pressure.clampForceKN);
    json.endObject();
    json.beginObject("cooling");
    json.value("seconds", e.coolingSeconds);
    json.value("wallMm", e.wallMm);
    json.value("wallFrom", "thickest wall section");
    writePosition(json, "wallAt", r.grid.part.grid, e.wallAt);
    json.value("thickestVoxelMm", e.thickestVoxelMm);
    json.value("diffusivityMm2PerS", e.diffusivityMm2PerS);
    json.value("meltC", e.meltC);
    json.value("mouldC", e.mouldC);
    json.value("ejectC", e.ejectC);
    json.endObject();
    json.beginArray("airTraps");
    for (const AirTrap& t : e.airTraps) {
        json.beginObject();
        writePosition(json, "position", r.grid.part.grid, t.position);
        json.value("fillCost", t.fillCost);
        json.value("fillShare", t.fillShare);
        json.value("fillCostMm", t.fillCostMm);
        json.value("fillTimeSeconds", t.fillTimeSeconds);
        json.endObject();
    }
    json.endArray();
    json.beginObject("sinkRisk");
    json.value("ribFraction", e.settings.ribFraction);
    // The same limit as in the text, but in mm: a nominal wall of 2 mm and a ratio of 1.1 give
    // 2.2. The margin below it is converted from voxels to mm, so it shrinks as the grid gets
    // finer.
    json.value("limitMm", r.thickness.nominal * ribRootRatio(e.settings.ribFraction));
    json.value("limitMarginMm", kLimitMarginVoxels * r.grid.part.grid.voxelSize);
    json.value("cornersSkipped", e.sinkCornersSkipped);
    json.beginArray("regions");
    for (const SinkRisk& s : e.sinkRisks) {
        json.beginObject();
        json.value("kind", s.kind);
        json.value("voxels", s.voxels);
        json.value("maxThicknessMm", s.maxThicknessMm);
        json.value("wallMm", s.wallMm);
        json.value("deepestBallMm", s.deepestBallMm);
        writePosition(json, "ballAt", r.grid.part.grid, s.ballAt);
        json.value("wallsMeeting", s.wallsMeeting);
        writePosition(json, "position", r.grid.part.grid, s.position);
        writeExtent(json, "extent", r.grid.part.grid, s.extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endObject();
}

}  // namespace velidor::host
