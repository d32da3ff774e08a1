/*
 * Reports a finished pull direction search as a ranked text list or as a complete JSON document.
 * Both walk the candidates in the order the search left them and do no sorting, so that order is
 * the ranking. The text shows the final measurements only, while the JSON adds the screening
 * figures for comparison.
 */
#include "report/pull_search_report.h"

#include <cstdio>

#include "base/json_writer.h"

namespace velidor::host {

void printPullSearch(std::ostream& out, const std::string& source, const PullSearch& s) {
    char text[320];
    // The divisor is summed from the same weight constants, so the printed formula follows any
    // change to them. It is a weighted mean: a pull with 6 % in all three measures scores 6
    // whatever the weights are.
    std::snprintf(text, sizeof text,
                  "Pull directions for %s: %d candidates screened on %g mm voxels, the best re-run on %g mm voxels\n"
                  "  score = (%g x undercut %% + %g x low-draft %% + %g x stepped %%) / %g, lower is better\n",
                  source.c_str(), s.screened, s.screeningVoxelMm, s.voxelMm, kUndercutWeight, kLowDraftWeight,
                  kSteppedWeight, kUndercutWeight + kLowDraftWeight + kSteppedWeight);
    out << text;
    int rank = 0;
    for (const PullCandidate& p : s.pulls) {
        // The rank is raised before it is printed, so the list starts at 1. A direction of (0, 0,
        // 1) reads "--pull 0.0000,0.0000,1.0000".
        std::snprintf(text, sizeof text,
                      "  %d. --pull %.4f,%.4f,%.4f  score %.2f: undercuts %.2f %%, low draft %.2f %%, stepped %.0f %%\n",
                      ++rank, p.direction[0], p.direction[1], p.direction[2], p.final.score, p.final.undercutPercent,
                      p.final.lowDraftPercent, p.final.steppedPercent);
        // The reason bypasses the fixed buffer, so its length is not bound by the buffer's size.
        out << text << "     " << p.reason << "\n";
    }
    if (s.cancelled) out << "  stopped before every candidate was measured\n";
}

void writePullSearchJson(std::ostream& out, const std::string& source, const PullSearch& s) {
    JsonWriter json(out);
    json.beginObject();
    json.value("source", source);
    json.value("screened", s.screened);
    json.value("screeningVoxelSize", s.screeningVoxelMm);
    json.value("voxelSize", s.voxelMm);
    json.beginObject("weights");
    json.value("undercut", kUndercutWeight);
    json.value("lowDraft", kLowDraftWeight);
    json.value("stepped", kSteppedWeight);
    json.endObject();
    json.value("cancelled", s.cancelled);
    // No rank is written; readers take it from the position in this array.
    json.beginArray("pulls");
    for (const PullCandidate& p : s.pulls) {
        json.beginObject();
        json.point("direction", p.direction.data());
        json.value("score", p.final.score);
        json.value("undercutPercent", p.final.undercutPercent);
        json.value("lowDraftPercent", p.final.lowDraftPercent);
        json.value("steppedPercent", p.final.steppedPercent);
        json.value("source", p.source);
        // The coarse screening result is nested under the same key names as the final one, which
        // keeps the two apart.
        json.beginObject("screening");
        json.value("score", p.screening.score);
        json.value("undercutPercent", p.screening.undercutPercent);
        json.value("lowDraftPercent", p.screening.lowDraftPercent);
        json.value("steppedPercent", p.screening.steppedPercent);
        json.endObject();
        json.value("reason", p.reason);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    // The newline has to follow the end of the root object, as it goes to the stream directly and
    // not through the writer.
    out << "\n";
}

}  // namespace velidor::host
