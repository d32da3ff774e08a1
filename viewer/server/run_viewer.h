// `velidor view`: analyse, serve the page, stop on Ctrl-C.
#ifndef VELIDOR_VIEWER_RUN_VIEWER_H
#define VELIDOR_VIEWER_RUN_VIEWER_H

#include "base/base.h"
#include "viewer_options.h"

namespace velidor::viewer {

// Inputs: options of analyse (no --out or --json), viewer. Prints the page's
// address as the only line on stdout, progress and errors on stderr. Output:
// the exit status (0 after SIGINT or SIGTERM, 2 for a bad option or part, 1
// otherwise).
int runViewer(const host::Options& options, const ViewerOptions& viewer);

}  // namespace velidor::viewer

#endif
