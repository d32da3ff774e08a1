/*
 * Holds the analysed part with its scene and options, and turns each request into an Answer. Until
 * load sets ready_, requests get the preview or a 503; after that, readers share data_ while a
 * fill or a change of part takes it exclusively. Fills and part changes queue on runs_, gate
 * suggestions and pull searches on suggestions_, so a search can run on its own copy beside a
 * fill. Where runs_ and data_ are both held, runs_ is taken first. The ticket counters drop
 * requests overtaken by newer ones, and partGeneration_ tells a search that its part is gone.
 */
#include "viewer_session.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "estimates_section.h"
#include "fill_frames.h"
#include "fill/fill.h"
#include "fill_request.h"
#include "gate_snap.h"
#include "one_line.h"
#include "part_upload.h"
#include "report/report.h"
#include "run/run.h"
#include "pull_request.h"
#include "suggest_request.h"

namespace velidor::viewer {

namespace {

// The colour ranges of the layers a fill changes, so that the page need not
// ask for the whole scene again.
nlohmann::json fillLayerRanges(const host::ViewScene& scene) {
    // Each entry is a two-number array, lo then hi; a layer absent from the scene has no entry.
    nlohmann::json ranges = nlohmann::json::object();
    for (const host::ViewLayer& layer : scene.layers)
        if (layer.name == "fill-order" || layer.name == "fill-cost" || layer.name == "weld-lines")
            ranges[layer.name] = {layer.lo, layer.hi};
    return ranges;
}

}  // namespace

Answer errorAnswer(int status, const std::string& reason) {
    // A reason quoting the client's bytes may hold invalid UTF-8: shown replaced, never thrown on.
    return {status, kJsonType,
            nlohmann::json{{"error", oneLine(reason)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                "\n"};
}

ViewerSession::ViewerSession(const host::Options& options, host::Results results) : ViewerSession(options) {
    load(std::move(results));
}

ViewerSession::ViewerSession(const host::Options& options) : options_(options) {
    // The input path moves into part_, which from now on says where the part comes from. Work that
    // needs a path sets input on a local copy of the options.
    part_.file = options_.input;
    options_.input.clear();
    // The material file is read once: the session goes on with what it held at the start.
    if (!options_.materialFile.empty() && options_.materialText.empty()) {
        // If the read fails the text stays empty, and scene() then lists the built-in grades
        // alone.
        try {
            options_.materialText = host::readMaterialFileText(options_.materialFile);
        } catch (const host::InputError&) {
        }
    }
}

void ViewerSession::analysing(const std::string& step) {
    // progress_ is separate from data_, so the current step can be asked for while a fill holds
    // data_ exclusively.
    std::lock_guard lock(progress_);
    step_ = step;
}

void ViewerSession::preview(const host::Results& voxelized) {
    host::ViewScene scene = host::buildViewScene(voxelized);
    nlohmann::json description = nlohmann::json::parse(host::sceneDescriptionJson(scene, voxelized));
    description["preview"] = true;
    // The layers are emptied because array() serves just the cells and faces of a preview.
    description["layers"] = nlohmann::json::array();
    // Locked only after the scene and its JSON are built, so progress requests do not wait for
    // that work.
    std::lock_guard lock(progress_);
    previewScene_ = std::move(scene);
    previewJson_ = description.dump();
    previewed_ = true;
}

void ViewerSession::load(host::Results results) {
    host::ViewScene scene = host::buildViewScene(results);
    {
        std::unique_lock lock(data_);
        results_ = std::move(results);
        scene_ = std::move(scene);
        // Later requests start from options_, so it takes over the pull axis the analysis ended
        // with.
        options_.pullAxis = results_.fill.pullAxis;
    }
    analysing("done");
    // Set last: a handler that sees ready_ finds results_ and scene_ in place. progress() reads
    // ready_ before step_, so it cannot report ready beside a step older than "done".
    ready_ = true;
}

void ViewerSession::fail(const std::string& reason) {
    std::lock_guard lock(progress_);
    // A non-empty failure_ also ends the preview: scene() and array() then answer 503 with this
    // reason.
    failure_ = oneLine(reason);
}

Answer ViewerSession::progress() const {
    nlohmann::json answer;
    answer["ready"] = ready_.load();
    {
        std::lock_guard lock(progress_);
        answer["step"] = step_;
        answer["preview"] = previewed_;
        if (!failure_.empty()) answer["error"] = failure_;
    }
    answer["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return {200, kJsonType, answer.dump()};
}

// Locks progress_, which is not recursive, so callers must have released it first.
Answer ViewerSession::notReady() const {
    std::lock_guard lock(progress_);
    if (!failure_.empty()) return errorAnswer(503, failure_);
    return errorAnswer(503, "the part is still being analysed (" + step_ + ")");
}

Answer ViewerSession::report() const {
    if (!ready_) return notReady();
    std::shared_lock lock(data_);
    std::ostringstream out;
    host::writeJson(out, results_);
    return {200, kJsonType, out.str()};
}

Answer ViewerSession::scene() const {
    if (!ready_) {
        std::lock_guard lock(progress_);
        if (previewed_ && failure_.empty()) return {200, kJsonType, previewJson_};
    }
    // ready_ is read again, so an analysis that finished since the first check gives the full
    // scene instead of a 503.
    if (!ready_) return notReady();
    std::shared_lock lock(data_);
    nlohmann::json scene = nlohmann::json::parse(host::sceneDescriptionJson(scene_, results_));
    scene["estimates"] = estimatesSection(results_);
    scene["uploadLimitBytes"] = kMaxUploadBytes;
    // The built-in grades, then the material file's.
    nlohmann::json materials = nlohmann::json::array();
    for (const host::Resin& resin : host::resinTable()) materials.push_back(resin.name);
    if (!options_.materialText.empty()) {
        host::Options own = options_;
        // The chosen grade is cleared in the copy, so that it does not decide the name looked up
        // for the material file.
        own.material.clear();
        try {
            // A material text that does not resolve is left out of the list; the scene is still
            // served.
            materials.push_back(host::resolveResin(own).name);
        } catch (const host::InputError&) {
        }
    }
    scene["materials"] = materials;
    return {200, kJsonType, scene.dump()};
}

Answer ViewerSession::array(const std::string& name) const {
    const std::string binary = "application/octet-stream";
    if (!ready_) {
        std::lock_guard lock(progress_);
        if (previewed_ && failure_.empty() && name == "cells") return {200, binary, host::cellBytes(previewScene_)};
        // Other arrays have no preview and fall through to the 503 below.
        if (previewed_ && failure_.empty() && name == "faces") return {200, binary, host::faceBytes(previewScene_)};
    }
    if (!ready_) return notReady();
    std::shared_lock lock(data_);
    if (name == "cells") return {200, binary, host::cellBytes(scene_)};
    if (name == "faces") return {200, binary, host::faceBytes(scene_)};
    if (name == "weld-line-segments") return {200, binary, host::segmentBytes(host::weldLineSegments(scene_, results_))};
    const std::string prefix = "layer/";
    // "layer/fill-cost" looks for the layer named "fill-cost"; an unknown name runs through the
    // loop to the 404.
    if (name.compare(0, prefix.size(), prefix) == 0)
        for (const host::ViewLayer& layer : scene_.layers)
            if (layer.name == name.substr(prefix.size())) return {200, binary, host::layerBytes(layer)};
    return errorAnswer(404, "no array '" + name + "'");
}

Answer ViewerSession::fill(const std::string& body) {
    if (!ready_) return notReady();
    // Numbers the request by arrival. If 5, 6 and 7 wait behind a running 4, then 5 and 6 find
    // latestFill_ at 7 when their turn comes and answer 409.
    const unsigned long ticket = ++latestFill_;
    host::Options next;
    FillFlags flags;
    {
        // Shared is enough here, since the request is worked out on the copy in next. The lock is
        // released before runs_ is taken, which keeps the lock order.
        std::shared_lock lock(data_);
        try {
            next = applyFillRequest(body, options_, &flags);
        } catch (const std::invalid_argument& e) {
            return errorAnswer(400, e.what());
        }
        // A click on the drawn cells lies within a cell and a voxel of the part's surface.
        if (flags.snap) {
            // Gates come in the file's frame; the grid may stand turned.
            const host::PartFrame& frame = results_.grid.part.grid.frame;
            for (auto& gate : next.gates)
                if (const auto at = nearestSurfaceVoxel(frame.toAnalysis(gate), results_.grid.part, scene_.stride + 2))
                    gate = frame.toFile(*at);
        }
    }
    // Checked before a streamed answer commits to 200.
    try {
        host::resolveResin(next);
    } catch (const host::InputError& e) {
        return errorAnswer(400, e.what());
    }
    if (flags.stream) {
        Answer answer(200, "application/octet-stream", "");
        // Runs after this method has returned, so ticket and next are captured by value. The
        // session itself is held by pointer and must outlive the answer.
        answer.stream = [this, ticket, next](const StreamWrite& write) { streamFill(write, ticket, next); };
        return answer;
    }
    std::lock_guard run(runs_);
    // A request that waited while a newer one arrived is not run at all.
    if (ticket != latestFill_.load()) return errorAnswer(409, "superseded by a newer fill request");
    host::Progress progress(true);
    nlohmann::json answer;
    {
        // The fill writes into results_ in place, so readers are kept out until scene_ and
        // options_ match it again.
        std::unique_lock lock(data_);
        try {
            host::runFillAndWeldLines(results_, next, progress);
        } catch (const host::InputError& e) {
            // An unknown material leaves the fill shown before.
            return errorAnswer(400, e.what());
        }
        progress.begin("layers");
        host::updateFillLayers(scene_, results_);
        progress.end();
        // Reached only after a fill that did not throw, so a refused request does not become the
        // base of the next one.
        options_ = next;
        std::ostringstream out;
        host::writeJson(out, results_);
        // The sections are cut from the same JSON that report() writes, so both show the fill
        // alike.
        const nlohmann::json report = nlohmann::json::parse(out.str());
        answer["fill"] = report["fill"];
        answer["weldLines"] = report["weldLines"];
        answer["estimates"] = report["estimates"];
        answer["partingLine"] = report["partingLine"];
        if (flags.pageAnswer) {
            // The page draws the lines, not the solver's regions: the count is enough.
            answer["weldLines"]["regionCount"] = answer["weldLines"]["regions"].size();
            // Comes after the count is taken, because the count is the size of this array.
            answer["weldLines"].erase("regions");
            answer["fill"]["layerRanges"] = fillLayerRanges(scene_);
            answer["reportWarnings"] = report["warnings"];
        }
        answer["pressure"] = report["pressure"];
    }
    answer["warnings"] = progress.warnings();
    for (const auto& step : progress.steps()) answer["seconds"][step.first] = step.second;
    return {200, kJsonType, answer.dump()};
}

// Sends the fill's JSON and layers as soon as they are final, then the weld lines and the rest of
// the report. Binary frames are written without a layer name: the fill layers follow the first
// JSON frame in scene order, and the weld-line layer and then the segments follow the second.
void ViewerSession::streamFill(const StreamWrite& write, unsigned long ticket, const host::Options& next) {
    // The answer has already committed to 200, so the real status travels inside the JSON frame.
    const auto refuse = [&write](int status, const std::string& reason) {
        write(frame('j', nlohmann::json{{"error", oneLine(reason)}, {"status", status}}.dump()));
    };
    std::lock_guard run(runs_);
    if (ticket != latestFill_.load()) return refuse(409, "superseded by a newer fill request");
    host::Progress progress(true);
    // Held to the end of the stream, so that no reader sees new results beside old layers.
    std::unique_lock lock(data_);
    // The fill is complete when the weld lines begin: its layers go out then.
    bool fillSent = false;
    progress.onStep([&](const std::string& step) {
        // The flag lets the fill go out once, even if the step is announced again.
        if (step != "weld lines" || fillSent) return;
        fillSent = true;
        // Only the fill-order layers are brought up to date here, as the weld lines are still to
        // be computed.
        host::updateFillOrderLayers(scene_, results_);
        std::ostringstream out;
        host::writeJson(out, results_);
        nlohmann::json answer;
        answer["fill"] = nlohmann::json::parse(out.str())["fill"];
        answer["fill"]["layerRanges"] = fillLayerRanges(scene_);
        write(frame('j', answer.dump()));
        for (const host::ViewLayer& layer : scene_.layers)
            if (layer.name == "fill-order" || layer.name == "fill-cost") write(frame('b', host::layerBytes(layer)));
    });
    try {
        host::runFillAndWeldLines(results_, next, progress);
    } catch (const host::InputError& e) {
        // Before the first frame the request itself is refused; afterwards the page already holds
        // the new fill, and the error is reported as a 500.
        if (!fillSent) return refuse(400, e.what());
        return refuse(500, e.what());
    }
    // Removes the callback, which refers to local variables, before the next step is announced.
    progress.onStep(nullptr);
    progress.begin("layers");
    host::updateFillLayers(scene_, results_);
    progress.end();
    options_ = next;
    std::ostringstream out;
    host::writeJson(out, results_);
    const nlohmann::json report = nlohmann::json::parse(out.str());
    nlohmann::json answer;
    if (!fillSent) {
        // No weld-lines step came (none run): the fill goes out now.
        nlohmann::json fill = report["fill"];
        fill["layerRanges"] = fillLayerRanges(scene_);
        write(frame('j', nlohmann::json{{"fill", fill}}.dump()));
        for (const host::ViewLayer& layer : scene_.layers)
            if (layer.name == "fill-order" || layer.name == "fill-cost") write(frame('b', host::layerBytes(layer)));
    }
    answer["weldLines"] = report["weldLines"];
    answer["weldLines"]["regionCount"] = answer["weldLines"]["regions"].size();
    answer["weldLines"].erase("regions");
    answer["estimates"] = report["estimates"];
    answer["reportWarnings"] = report["warnings"];
    answer["partingLine"] = report["partingLine"];
    // The fill section goes out a second time, now taken from the finished report.
    answer["fill"] = report["fill"];
    answer["fill"]["layerRanges"] = fillLayerRanges(scene_);
    answer["warnings"] = progress.warnings();
    for (const auto& step : progress.steps()) answer["seconds"][step.first] = step.second;
    write(frame('j', answer.dump()));
    for (const host::ViewLayer& layer : scene_.layers)
        if (layer.name == "weld-lines") write(frame('b', host::layerBytes(layer)));
    write(frame('b', host::segmentBytes(host::weldLineSegments(scene_, results_))));
}

Answer ViewerSession::suggestGates(const std::string& body) {
    if (!ready_) return notReady();
    const unsigned long ticket = ++latestSuggestion_;
    host::GateSuggestionSettings settings;
    try {
        settings = parseSuggestRequest(body);
    } catch (const std::invalid_argument& e) {
        return errorAnswer(400, e.what());
    }
    // findPull takes the same mutex, so a suggestion and a pull search do not run at once, while
    // fills go on under runs_.
    std::lock_guard run(suggestions_);
    if (ticket != latestSuggestion_.load()) return errorAnswer(409, "superseded by a newer suggestion request");
    // A copy, so that fills go on beside the suggestion and the one shown stays.
    host::Results copy;
    host::Options options;
    PartSource part;
    unsigned long generation = 0;
    {
        std::shared_lock lock(data_);
        copy = results_;
        options = options_;
        part = part_;
        // Read under the same lock as the copies; the counter is raised under the exclusive lock,
        // so the number belongs to the part copied here.
        generation = partGeneration_.load();
    }
    // Lets the search stop early when a newer suggestion arrives or the part is replaced. A fill
    // changes neither counter and does not cancel it.
    settings.cancelled = [this, ticket, generation] {
        return ticket != latestSuggestion_.load() || generation != partGeneration_.load();
    };
    host::GateSuggestion suggestion;
    try {
        host::Progress progress(true);
        // An upload lends its path through use(), so the search runs inside the callback; a part
        // from the command line has its path in part.file.
        if (part.upload) {
            part.upload->use([&](const std::string& path) {
                options.input = path;
                suggestion = host::suggestGates(copy, options, settings, progress);
            });
        } else {
            options.input = part.file;
            suggestion = host::suggestGates(copy, options, settings, progress);
        }
    } catch (const host::InputError& e) {
        return errorAnswer(400, e.what());
    } catch (const std::bad_alloc&) {
        return errorAnswer(500, "out of memory; use a larger --voxel");
    }
    if (suggestion.cancelled) return errorAnswer(409, "superseded by a newer suggestion request or another part");
    std::ostringstream out;
    host::writeGateSuggestionJson(out, copy.read.source, suggestion);
    return {200, kJsonType, out.str()};
}

Answer ViewerSession::openPart(std::shared_ptr<const UploadedPart> part) {
    if (!ready_) return notReady();
    // Copied now because part is moved into part_ below, while the out of memory message still
    // needs the name.
    const std::string shown = part->name();
    std::lock_guard run(runs_);
    host::Options options;
    {
        std::shared_lock lock(data_);
        options = options_;
    }
    // Gates of the old part mean nothing on the new one.
    options.gates.clear();
    try {
        host::Progress progress(options.quiet);
        // Analysis and scene are built in locals with data_ free: the old part stays on view
        // meanwhile, and stays for good if this throws.
        host::Results results = analyseUploadedPart(*part, options, progress);
        host::ViewScene scene = host::buildViewScene(results);
        std::unique_lock lock(data_);
        results_ = std::move(results);
        scene_ = std::move(scene);
        options_ = options;
        // The empty file and the set upload go together, as later requests choose the source by
        // whether upload is set.
        part_ = {"", std::move(part)};
        // Makes a suggestion or pull search begun on the old part count as cancelled.
        ++partGeneration_;
    } catch (const host::InputError& e) {
        return errorAnswer(400, e.what());
    } catch (const std::bad_alloc&) {
        return errorAnswer(400, oneLine(shown) + ": out of memory; use a larger --voxel");
    }
    // scene() locks data_ itself, so the exclusive lock has to end with the try block. runs_ is
    // still held, so no fill or other part gets in before the answer is built.
    return scene();
}

Answer ViewerSession::repull(const std::string& body) {
    if (!ready_) return notReady();
    host::Options options;
    PartSource part;
    {
        std::shared_lock lock(data_);
        try {
            options = applyPullRequest(body, options_);
        } catch (const std::invalid_argument& e) {
            return errorAnswer(400, e.what());
        }
        part = part_;
    }
    std::lock_guard run(runs_);
    try {
        host::Progress progress(true);
        host::Results results;
        // The part is analysed again from its source, because another pull changes the analysis
        // from the start.
        if (part.upload) {
            results = analyseUploadedPart(*part.upload, options, progress);
        } else {
            // The path goes into a second copy, so the options stored below keep an empty input.
            host::Options file = options;
            file.input = part.file;
            results = host::analysePart(file, progress);
        }
        host::ViewScene scene = host::buildViewScene(results);
        std::unique_lock lock(data_);
        results_ = std::move(results);
        scene_ = std::move(scene);
        options_ = options;
        // The part is the same but its results are new, so searches on the old ones are cancelled
        // as well.
        ++partGeneration_;
    } catch (const host::InputError& e) {
        return errorAnswer(400, e.what());
    } catch (const std::bad_alloc&) {
        return errorAnswer(500, "out of memory; use a larger --voxel");
    }
    return scene();
}

Answer ViewerSession::findPull(const std::string& body) {
    if (!ready_) return notReady();
    host::PullSearchSettings settings;
    try {
        settings = parseFindPullRequest(body);
    } catch (const std::invalid_argument& e) {
        return errorAnswer(400, e.what());
    }
    host::PartRead read;
    host::Options options;
    unsigned long generation = 0;
    {
        std::shared_lock lock(data_);
        // Only the mesh as read is copied, not the whole results, since the search starts from the
        // part itself.
        read = results_.read;
        options = options_;
        generation = partGeneration_.load();
    }
    // Turns the copied mesh back to the file's own frame. The frame is reset afterwards, because
    // this call still needs the old one and the two must agree when the search starts.
    host::turnMeshBack(read.mesh, read.frame);
    read.frame = host::PartFrame{};
    // There is no ticket here: a newer pull search waits for its turn instead of replacing this
    // one.
    settings.cancelled = [this, generation] { return generation != partGeneration_.load(); };
    host::PullSearch search;
    try {
        // Scoped to the try block, so the next search can start while this answer is being written
        // out.
        std::lock_guard run(suggestions_);
        host::Progress progress(true);
        search = host::searchPull(read, options, settings, progress);
    } catch (const host::InputError& e) {
        return errorAnswer(400, e.what());
    } catch (const std::bad_alloc&) {
        return errorAnswer(500, "out of memory; use a larger --voxel");
    }
    if (search.cancelled) return errorAnswer(409, "another part came first");
    std::ostringstream out;
    host::writePullSearchJson(out, read.source, search);
    return {200, kJsonType, out.str()};
}

}  // namespace velidor::viewer
