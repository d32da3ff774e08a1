// The part the viewer shows, its layers and its fill settings, shared by the
// server's request threads.
#ifndef VELIDOR_VIEWER_VIEWER_SESSION_H
#define VELIDOR_VIEWER_VIEWER_SESSION_H

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "part_upload.h"
#include "report/report.h"
#include "inspect/inspect.h"
#include "read/read.h"
#include "run/run.h"

namespace velidor::viewer {

// JSON answers name their charset: loopback gains nothing from compressing
// them, and the server compresses only a bare "application/json".
constexpr const char* kJsonType = "application/json; charset=utf-8";

// Writes one piece of a streamed answer; false when the client has gone.
using StreamWrite = std::function<bool(const std::string&)>;

// What a request handler answers: status, content type, body, or (when
// stream is set) a body written piece by piece as it is computed.
struct Answer {
    Answer() = default;
    Answer(int s, std::string t, std::string b) : status(s), type(std::move(t)), body(std::move(b)) {}
    int status = 200;
    std::string type = kJsonType;
    std::string body;
    std::function<void(const StreamWrite&)> stream;
};

// Input: a one-line reason. Output: {"error": reason} with that status.
Answer errorAnswer(int status, const std::string& reason);

class ViewerSession {
public:
    // Inputs: options as given on the command line, results of analysing them.
    ViewerSession(const host::Options& options, host::Results results);
    // Input: options as given on the command line; the part is analysed
    // meanwhile (analysing, then load or fail), and until then every data
    // request gets 503.
    explicit ViewerSession(const host::Options& options);
    // Any thread: the analysis has begun this step.
    void analysing(const std::string& step);
    // Any thread: the part is voxelized, nothing measured yet; until the
    // analysis is done the scene and the cells and faces arrays are its
    // surface (the scene marked "preview").
    void preview(const host::Results& voxelized);
    // Any thread: the analysis is done; the session serves its results.
    void load(host::Results results);
    // Any thread: the analysis failed with this one-line reason.
    void fail(const std::string& reason);
    // Output: {"ready": bool, "step": the step running, "seconds": since the
    // start, "error": the reason when the analysis failed}.
    Answer progress() const;

    // Output: the report, as analyse --json writes it.
    Answer report() const;
    // Output: the scene description (layers, ranges, gates, estimates, upload limit).
    Answer scene() const;
    // Input: "cells", "faces" or "layer/NAME". Output: the array's bytes, or 404.
    Answer array(const std::string& name) const;
    // Input: a fill request body. Output: the new report's fill, weldLines
    // and estimates sections; 400 for a bad body, 409 when a newer request
    // came first. With "answer": "stream", frames (fill_frames.h): the fill
    // and its two layers as soon as the fill is done, then the weld lines,
    // estimates, weld layer and line segments.
    Answer fill(const std::string& body);
    // Input: a suggestion request body. Output: the suggestion as
    // suggest-gates --json writes it for the part and fill settings shown,
    // computed on a copy so the fill shown stays; 400 for a bad body, 409 when
    // a newer suggestion or another part came first.
    Answer suggestGates(const std::string& body);
    // Input: the file as received (finished). Output: the new scene, or 400
    // with the one-line reason; the part shown stays when it fails. The file
    // is kept while its part is shown, for runs that read it again.
    Answer openPart(std::shared_ptr<const UploadedPart> part);
    // Input: a pull request body. Output: the new scene of the part shown,
    // analysed anew along the pull (a direction turns it); 400 for a bad body.
    Answer repull(const std::string& body);
    // Input: a find-pull request body. Output: the pulls as find-pull --json
    // writes them for the part shown; 400 for a bad body, 409 when another
    // part came first.
    Answer findPull(const std::string& body);

private:
    // Where the part shown came from, for runs that read it again.
    struct PartSource {
        std::string file;                          // a path, or empty: the built-in sample or an upload
        std::shared_ptr<const UploadedPart> upload; // an upload, else null
    };

    host::Options options_;          // the fill now shown: gates, pull, material, time
    PartSource part_;
    host::Results results_;
    host::ViewScene scene_;
    mutable std::shared_mutex data_;  // results_ and scene_
    std::mutex runs_;                 // one fill or part reading at a time
    std::atomic<unsigned long> latestFill_{0};
    std::mutex suggestions_;          // one gate suggestion at a time, beside fills
    std::atomic<unsigned long> latestSuggestion_{0};
    std::atomic<unsigned long> partGeneration_{0};
    // The first analysis, run while the server already answers.
    std::atomic<bool> ready_{false};
    mutable std::mutex progress_;      // step_, failure_
    std::string step_ = "starting";
    bool previewed_ = false;             // previewScene_ and previewJson_ hold the voxelized part's surface
    host::ViewScene previewScene_;
    std::string previewJson_;
    std::string failure_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    Answer notReady() const;
    void streamFill(const StreamWrite& write, unsigned long ticket, const host::Options& next);
};

}  // namespace velidor::viewer

#endif
