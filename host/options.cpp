/*
 * Turns the command line into an Options value. parseOptions walks the arguments once, and numeric
 * text passes through number(), positive() and point(), which throw std::invalid_argument naming
 * the option. Settings gather in a local copy that reaches the caller only after the last argument
 * is accepted.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace velidor::host {

const char* usageText() {
    return "usage: velidor analyse [PART] [options]\n"
           "  PART                 STL, OBJ, PLY or 3MF file in mm (default: the built-in sample housing)\n"
           "  --inch               the file is in inches\n"
           "  --voxel MM           voxel edge length (default: from the part's extent and --budget)\n"
           "  --budget N           grid voxels for the automatic voxel size (default 16000000)\n"
           "  --memory MB          refuse grids that need more memory (default 8192)\n"
           "  --material NAME      PP, ABS, PC, PA66, POM or HDPE (default PP)\n"
           "  --gate X,Y,Z         gate position in mm; may be repeated (default: the solver's own)\n"
           "  --pull x|y|z         pull axis (default z)\n"
           "  --time S             injection time in seconds (default 1)\n"
           "  --json FILE          write the report as JSON\n"
           "  --out DIR            write PNG maps and VTK files into DIR\n"
           "  --all-axes           maps along all three axes\n"
           "  --threads N          worker threads of the host (default: all cores, at most 8)\n"
           "  --quiet              no progress lines\n"
           "       velidor view [PART] [options of analyse] [--port N] [--host ADDR] [--no-open]\n"
           "  serves the part's layers on a page in the browser, with gates moved by a click\n";
}

namespace {

double number(const std::string& option, const char* text) {
    // strtod leaves errno alone on success, so an old ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The tests refuse, in order, text with no number at its start (the empty string too),
    // trailing characters as in "12mm", values outside double's range, and the "inf" and "nan"
    // that strtod accepts.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        throw std::invalid_argument(option + " needs a number, got '" + text + "'");
    return value;
}

double positive(const std::string& option, const char* text) {
    const double value = number(option, text);
    if (!(value > 0.0)) throw std::invalid_argument(option + " must be positive, got '" + std::string(text) + "'");
    return value;
}

std::array<double, 3> point(const std::string& option, const std::string& text) {
    std::array<double, 3> p{};
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',', start);
        const bool last = k == 2;
        // A comma must follow the first two numbers and none the third: "1,2" throws at k = 1 and
        // "1,2,3,4" at k = 2. An empty field, as in "1,,3", passes here and is refused by
        // number().
        if (last != (comma == std::string::npos))
            throw std::invalid_argument(option + " needs X,Y,Z in mm, got '" + text + "'");
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        p[k] = number(option, part.c_str());
        // On the last pass comma is npos and this wraps to 0, but start is not read again.
        start = comma + 1;
    }
    return p;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options& options) {
    Options parsed;
    int i = 1;
    // Only the first argument can be the command word; a later "analyse" is taken as the part
    // file.
    if (i < argc && std::string(argv[i]) == "analyse") ++i;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i onto the value, so the loop's own ++i then steps past it. The value is taken as
        // it stands, even with a leading dash, which lets "--gate -5,0,2" through.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        // Returns at once: arguments before --help have been checked, those after it are not
        // looked at.
        if (arg == "--help" || arg == "-h") return false;
        else if (arg == "--inch") parsed.unitScale = 25.4;
        else if (arg == "--voxel") parsed.voxelSize = positive(arg, value());
        else if (arg == "--budget") parsed.voxelBudget = positive(arg, value());
        else if (arg == "--memory") parsed.memoryMb = positive(arg, value());
        else if (arg == "--material") parsed.material = value();
        else if (arg == "--gate") parsed.gates.push_back(point(arg, value()));
        else if (arg == "--time") parsed.injectionTime = positive(arg, value());
        else if (arg == "--json") parsed.jsonPath = value();
        else if (arg == "--out") parsed.outDir = value();
        else if (arg == "--all-axes") parsed.allAxes = true;
        else if (arg == "--quiet") parsed.quiet = true;
        else if (arg == "--threads") {
            const double n = positive(arg, value());
            // With positive() before it, this leaves whole numbers from 1 to 256, so the cast to
            // int is exact; 0.5 fails the floor test.
            if (n != std::floor(n) || n > 256) throw std::invalid_argument("--threads needs a whole number up to 256");
            parsed.threads = static_cast<int>(n);
        } else if (arg == "--pull") {
            const std::string axis = value();
            if (axis == "x") parsed.pullAxis = 0;
            else if (axis == "y") parsed.pullAxis = 1;
            else if (axis == "z") parsed.pullAxis = 2;
            else throw std::invalid_argument("--pull needs x, y or z, got '" + axis + "'");
        } else if (!arg.empty() && arg[0] == '-') {
            // Must come after every known option, since it catches whatever else starts with a
            // dash.
            throw std::invalid_argument("unknown option '" + arg + "'");
        } else if (parsed.input.empty()) {
            parsed.input = arg;
        } else {
            throw std::invalid_argument("only one part file may be given, got '" + arg + "' as well");
        }
    }
    // The single write to the caller's options; a throw or --help leaves them untouched.
    options = parsed;
    return true;
}

}  // namespace velidor::host
