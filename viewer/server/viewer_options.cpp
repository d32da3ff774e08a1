/*
 * Connects the viewer's command line options to a ViewerOptions through callbacks that run while
 * CLI11 parses. They hold viewer by reference, and an option that is not given leaves its default
 * in place.
 */
#include "viewer_options.h"

#include <CLI/CLI.hpp>
#include <stdexcept>

#include "run/run.h"

namespace velidor::viewer {

void addViewerOptions(CLI::App& command, ViewerOptions& viewer) {
    command
        .add_option_function<std::string>(
            "--port", [&viewer](const std::string& v) { viewer.port = host::wholeNumber("--port", v, 1, 65535); },
            "listen on port N (default: a free port)")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--host",
            [&viewer](const std::string& v) {
                // Stops an explicitly empty address from replacing the loopback default.
                if (v.empty()) throw std::invalid_argument("--host needs an address");
                viewer.host = v;
            },
            "listen on ADDR instead of 127.0.0.1 (reachable from elsewhere)")
        ->type_name("ADDR");
    command.add_flag_callback("--no-open", [&viewer] { viewer.openBrowser = false; },
                              "print the address only; do not open a browser");
}

}  // namespace velidor::viewer
