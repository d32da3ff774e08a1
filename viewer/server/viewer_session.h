// The part the viewer shows, its layers and its fill settings, shared by the
// server's request threads.
#ifndef VELIDOR_VIEWER_VIEWER_SESSION_H
#define VELIDOR_VIEWER_VIEWER_SESSION_H

#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "analyse.h"
#include "view_scene.h"

namespace velidor::viewer {

// What a request handler answers: status, content type, body.
struct Answer {
    int status = 200;
    std::string type = "application/json";
    std::string body;
};

// Input: a one-line reason. Output: {"error": reason} with that status.
Answer errorAnswer(int status, const std::string& reason);

class ViewerSession {
public:
    // Inputs: options as given on the command line, results of analysing them.
    ViewerSession(const host::Options& options, host::Results results);

    // Output: the report, as analyse --json writes it.
    Answer report() const;
    // Output: the scene description (layers, ranges, gates, upload limit).
    Answer scene() const;
    // Input: "cells", "faces" or "layer/NAME". Output: the array's bytes, or 404.
    Answer array(const std::string& name) const;
    // Input: a fill request body. Output: the new report's fill and weldLines
    // sections; 400 for a bad body, 409 when a newer request came first.
    Answer fill(const std::string& body);
    // Inputs: the file's name and bytes. Output: the new scene, or 400 with
    // the one-line reason; the part shown stays when it fails.
    Answer openPart(const std::string& name, const std::string& bytes);

private:
    host::Options options_;          // the fill now shown: gates, pull, material, time
    host::Results results_;
    host::ViewScene scene_;
    mutable std::shared_mutex data_;  // results_ and scene_
    std::mutex runs_;                 // one fill or part reading at a time
    std::atomic<unsigned long> latestFill_{0};
};

}  // namespace velidor::viewer

#endif
