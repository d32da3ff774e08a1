// The command line of `velidor view`: the options of analyse plus where to listen.
#ifndef VELIDOR_VIEWER_VIEWER_OPTIONS_H
#define VELIDOR_VIEWER_VIEWER_OPTIONS_H

#include <string>

namespace CLI {
class App;
}

namespace velidor::viewer {

struct ViewerOptions {
    std::string host = "127.0.0.1";
    int port = 0;          // 0: a free port
    bool openBrowser = true;
};

// Inputs: the view subcommand, viewer (kept alive until parsing ends).
// Registers --port N, --host ADDR and --no-open, stored into viewer.
void addViewerOptions(CLI::App& command, ViewerOptions& viewer);

}  // namespace velidor::viewer

#endif
