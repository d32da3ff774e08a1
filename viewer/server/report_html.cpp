/*
 * Builds the report as one HTML page with its data inside. The results become a view scene, whose
 * description, the JSON report and the base64 arrays go into one JSON object; that object replaces
 * a marker in the viewer page as a script. writeReportHtml commits a batch of its own, while
 * stageReportHtml leaves the commit to its caller.
 */
#include "report_html.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "estimates_section.h"
#include "report/report.h"
#include "viewer_page.h"

namespace velidor::viewer {

namespace {

std::string base64(const std::string& bytes) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        // The casts keep bytes from 128 up from turning negative where char is signed, which would
        // spoil the bits above them.
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 | static_cast<unsigned char>(bytes[k + 1]) << 8 |
                           static_cast<unsigned char>(bytes[k + 2]);
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    // One byte is left: 'M' (77) gives indices 19 and 16, so "TQ==".
    if (k + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16;
        out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (k + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[k]) << 16 | static_cast<unsigned char>(bytes[k + 1]) << 8;
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
}

}  // namespace

std::string reportHtml(const host::Results& results) {
    const host::ViewScene scene = host::buildViewScene(results);
    nlohmann::json data;
    data["scene"] = nlohmann::json::parse(host::sceneDescriptionJson(scene, results));
    data["scene"]["estimates"] = estimatesSection(results);
    data["arrays"]["cells"] = base64(host::cellBytes(scene));
    data["arrays"]["faces"] = base64(host::faceBytes(scene));
    data["arrays"]["weld-line-segments"] = base64(host::segmentBytes(host::weldLineSegments(scene, results)));
    // The results panel reads the report itself.
    std::ostringstream report;
    host::writeJson(report, results);
    data["report"] = nlohmann::json::parse(report.str());
    for (const host::ViewLayer& layer : scene.layers) data["arrays"]["layer/" + layer.name] = base64(host::layerBytes(layer));
    // "<" only occurs inside JSON strings, so escaping it keeps the data from
    // ever closing the script element.
    std::string text = data.dump();
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '<') escaped += "\\u003c";
        else escaped += c;
    }
    std::string page = viewerPage();
    const std::size_t at = page.find(kDataMarker);
    const std::string script = "<script>window.VELIDOR_EMBEDDED = " + escaped + ";</script>";
    if (at != std::string::npos) page.replace(at, std::string(kDataMarker).size(), script);
    return page;
}

std::string writeReportHtml(const std::string& dir, const host::Results& results) {
    host::OutputBatch batch;
    const std::string path = stageReportHtml(batch, dir, results);
    batch.commit();
    return path;
}

std::string stageReportHtml(host::OutputBatch& batch, const std::string& dir, const host::Results& results) {
    const std::string path = (std::filesystem::path(dir) / "report.html").string();
    // The page is built before anything is staged, so an exception while building leaves the batch
    // as it was.
    const std::string page = reportHtml(results);
    batch.stage(path, std::function<void(std::ostream&)>([&](std::ostream& out) { out << page; }));
    return path;
}

}  // namespace velidor::viewer
