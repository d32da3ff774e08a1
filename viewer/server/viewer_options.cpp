#include "viewer_options.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace velidor::viewer {

const char* viewerUsageText() {
    return "usage: velidor view [PART] [options of analyse]\n"
           "  --port N             listen on port N (default: a free port)\n"
           "  --host ADDR          listen on ADDR instead of 127.0.0.1\n"
           "  --no-open            do not open the page in a browser\n";
}

bool parseViewerOptions(int argc, const char* const* argv, host::Options& options, ViewerOptions& viewer) {
    ViewerOptions parsed;
    std::vector<const char*> rest{argc > 0 ? argv[0] : "velidor"};
    int i = 1;
    if (i < argc && std::string(argv[i]) == "view") ++i;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--no-open") parsed.openBrowser = false;
        else if (arg == "--host") parsed.host = value();
        else if (arg == "--port") {
            const std::string text = value();
            errno = 0;
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno == ERANGE || port < 1 || port > 65535)
                throw std::invalid_argument("--port needs a port number from 1 to 65535, got '" + text + "'");
            parsed.port = static_cast<int>(port);
        } else rest.push_back(argv[i]);
    }
    if (parsed.host.empty()) throw std::invalid_argument("--host needs an address");
    if (!host::parseOptions(static_cast<int>(rest.size()), rest.data(), options)) return false;
    if (!options.outDir.empty() || !options.jsonPath.empty())
        throw std::invalid_argument("view writes no files; use analyse for --out and --json");
    viewer = parsed;
    return true;
}

}  // namespace velidor::viewer
