// `velidor view`: analyse, serve the page, stop on Ctrl-C.
#ifndef VELIDOR_VIEWER_RUN_VIEWER_H
#define VELIDOR_VIEWER_RUN_VIEWER_H

namespace velidor::viewer {

// Inputs: argc, argv of `velidor view ...`. Prints the page's address as the
// only line on stdout, progress and errors on stderr. Output: the exit status
// (0 after SIGINT or SIGTERM, 2 for a bad command line or part, 1 otherwise).
int runViewerCommand(int argc, const char* const* argv);

}  // namespace velidor::viewer

#endif
