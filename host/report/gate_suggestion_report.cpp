/*
 * Writes the suggested gates as a short text or as a complete JSON document of its own. Both keep
 * the order of s.gates, which must already be best first, because the ranks are merely counted and
 * nothing is sorted here. The text gives position, score and reason; the JSON adds the
 * measurements behind them.
 */
#include "report/gate_suggestion_report.h"

#include <cstdio>

#include "base/json_writer.h"

namespace velidor::host {

void printGateSuggestion(std::ostream& out, const std::string& source, const GateSuggestion& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Suggested gates for %s: %d candidates screened on %g mm voxels, the best re-run on %g mm voxels\n",
                  source.c_str(), s.screened, s.screeningVoxelMm, s.voxelMm);
    out << text;
    int rank = 0;
    for (const GateCandidate& g : s.gates) {
        // The reason is streamed separately, so its length is not bound by the buffer. Ranks start
        // at 1 through the increment before use.
        std::snprintf(text, sizeof text, "  %d. at (%.2f, %.2f, %.2f) mm, score %.1f\n", ++rank, g.position[0],
                      g.position[1], g.position[2], g.score);
        out << text << "     " << g.reason << "\n";
    }
    if (s.gates.empty()) out << "  no candidate: the part has no surface voxel\n";
}

void writeGateSuggestionJson(std::ostream& out, const std::string& source, const GateSuggestion& s) {
    // The writer starts at the top level, so out must not be inside another JSON object.
    JsonWriter json(out);
    json.beginObject();
    json.value("source", source);
    json.value("screened", s.screened);
    json.value("screeningVoxelSize", s.screeningVoxelMm);
    json.value("voxelSize", s.voxelMm);
    json.beginArray("gates");
    for (const GateCandidate& g : s.gates) {
        json.beginObject();
        // No frame is applied here: positions must arrive in the frame in which they are to be
        // reported.
        json.point("position", g.position.data());
        json.value("score", g.score);
        json.value("maxFillCost", g.maxFillCost);
        json.value("maxFillCostMm", g.maxFillCostMm);
        json.value("balance", g.balance);
        json.value("weldRegions", g.weldRegions);
        json.value("weldVoxels", g.weldVoxels);
        json.value("thinWallWeldVoxels", g.thinWallWeldVoxels);
        json.value("weldLengthMm", g.weldLengthMm);
        json.value("gateWallMm", g.gateWallMm);
        json.value("reachedShare", g.reachedShare);
        json.value("thickSection", g.thickSection);
        json.value("gatePressureMPa", g.gatePressureMPa);
        json.value("shortShotVoxels", g.shortShotVoxels);
        json.value("hesitationVoxels", g.hesitationVoxels);
        json.value("riskRegions", g.riskRegions);
        json.value("riskShare", g.riskShare);
        json.value("reason", g.reason);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    out << "\n";
}

}  // namespace velidor::host
