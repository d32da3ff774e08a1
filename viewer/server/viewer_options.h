// The command line of `velidor view`: the options of analyse plus where to listen.
#ifndef VELIDOR_VIEWER_VIEWER_OPTIONS_H
#define VELIDOR_VIEWER_VIEWER_OPTIONS_H

#include <string>

#include "options.h"

namespace velidor::viewer {

struct ViewerOptions {
    std::string host = "127.0.0.1";
    int port = 0;          // 0: a free port
    bool openBrowser = true;
};

// Usage lines of the view command's own options.
const char* viewerUsageText();

// Inputs: argc, argv of `velidor view ...`. Outputs: analyse's options and the
// viewer's. Returns false for --help. Throws std::invalid_argument with a
// one-line reason.
bool parseViewerOptions(int argc, const char* const* argv, host::Options& options, ViewerOptions& viewer);

}  // namespace velidor::viewer

#endif
