// The body of POST /api/fill: new gates, pull axis, material or injection time.
#ifndef VELIDOR_VIEWER_FILL_REQUEST_H
#define VELIDOR_VIEWER_FILL_REQUEST_H

#include <string>

#include "base/base.h"

namespace velidor::viewer {

// Gates one request may place.
constexpr std::size_t kMaxGates = 64;

// How the page wants a fill: its clicks moved onto the part, and an answer
// of only what it draws.
struct FillFlags {
    bool snap = false;        // "snap": true, gates move to the nearest surface voxel
    bool pageAnswer = false;  // "answer": "page" or "stream" (else "report", the default)
    bool stream = false;      // "answer": "stream", the page's answer in frames as each part is ready
};

// Inputs: body, JSON {"gates": [[x, y, z], ...] (mm), "pull": "x"|"y"|"z",
// "material": name, "injectionTime": s, "snap": bool, "answer":
// "page"|"stream"|"report"}, every field optional; current, the options of the fill
// shown now. Output: current with the given fields replaced, and the flags
// in *flags when given. Throws std::invalid_argument with a one-line reason
// for bad JSON, an unknown field or a bad value.
host::Options applyFillRequest(const std::string& body, const host::Options& current, FillFlags* flags = nullptr);

}  // namespace velidor::viewer

#endif
