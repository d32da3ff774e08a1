/*
 * Turns the fill pressure results into a text section and a JSON member, reading both from the
 * same FillPressure and changing nothing in it. The text goes straight to the stream with rounded
 * figures, while the JSON goes through a writer that the caller has already opened. Shares are
 * stored as fractions: the text multiplies them by 100 and the JSON passes them on as they are.
 */
#include "report/pressure_report.h"

#include <string>

#include "base/text_format.h"
#include "report/file_positions.h"

namespace velidor::host {

void printFillPressure(std::ostream& out, const Results& r) {
    const FillPressure& p = r.pressure;
    // Without a computed pressure the text report has no such section at all, not even a heading.
    if (!p.computed) return;
    out << format("Injection pressure: %.1f MPa needed at the gate (machine %.0f MPa), ", p.gatePressureMPa,
                p.machinePressureMPa)
        << format("flow %.2f cm^3/s, melt viscosity %.3g to %.3g Pa s, ", p.flowRateCm3PerS, p.meltViscosityPaS[0],
                p.meltViscosityPaS[1])
        << format("shear rate up to %.3g 1/s\n", p.highestShearRate);
    out << format("  frozen skin %.3f mm on each face after the whole injection time (freeze-off %.1f C)\n",
                p.skinAtEndMm, p.freezeOffC);
    // A stored share of 0.025 prints here as 2.50 %.
    out << format("  short-shot risk: %.0f voxels (%.2f %%) need more than the machine's pressure; ",
                p.shortShotVoxels, 100.0 * p.shortShotShare)
        << format("hesitation: %.0f voxels (%.2f %%) lie past a channel that freezes before the front arrives\n",
                p.hesitationVoxels, 100.0 * p.hesitationShare);
    // With no risk regions the loop prints nothing, so the section ends after the totals above.
    for (const FillRiskRegion& region : p.regions)
        out << "    " << region.kind << format(", %.0f voxels (%.2f %%), up to %.1f MPa, ", region.voxels,
                                           100.0 * region.share, region.maxPressureMPa)
            << extentText(r.grid.part.grid, region.extent) << "\n";
}

// The caller must have an object open, because this adds a named member to it. Unlike the text, it
// writes every field even when nothing was computed, so a reader has to check "computed" before
// using the numbers.
void writeFillPressureJson(JsonWriter& json, const Results& r) {
    const FillPressure& p = r.pressure;
    json.beginObject("pressure");
    json.value("computed", p.computed);
    json.value("machinePressureMPa", p.machinePressureMPa);
    json.value("gatePressureMPa", p.gatePressureMPa);
    json.value("flowRateCm3PerS", p.flowRateCm3PerS);
    json.beginArray("meltViscosityPaS");
    // Array elements carry no name, hence the null key; the order matches the "%.3g to %.3g" pair
    // in the text.
    json.value(nullptr, p.meltViscosityPaS[0]);
    json.value(nullptr, p.meltViscosityPaS[1]);
    json.endArray();
    json.value("highestShearRate", p.highestShearRate);
    json.value("freezeOffTemperatureC", p.freezeOffC);
    json.value("skinAtEndMm", p.skinAtEndMm);
    // The clamp force appears only in the JSON; the text section leaves it out.
    json.value("clampForceKN", p.clampForceKN);
    json.beginObject("shortShot");
    json.value("voxels", p.shortShotVoxels);
    json.value("share", p.shortShotShare);
    json.endObject();
    json.beginObject("hesitation");
    json.value("voxels", p.hesitationVoxels);
    json.value("share", p.hesitationShare);
    json.endObject();
    json.beginArray("regions");
    for (const FillRiskRegion& region : p.regions) {
        json.beginObject();
        json.value("kind", region.kind);
        json.value("voxels", region.voxels);
        json.value("share", region.share);
        json.value("maxPressureMPa", region.maxPressureMPa);
        // Positions and extents are cell based, so both need the part's grid to be written out.
        writePosition(json, "position", r.grid.part.grid, region.position);
        writeExtent(json, "extent", r.grid.part.grid, region.extent);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace velidor::host
