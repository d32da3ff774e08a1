/*
 * Turns the command line into an Options object and produces the help text. CLI11 matches the
 * words to options, while the callbacks registered here check each value and store it, so a bad
 * value is refused during the parse. Before parsing, help requests are answered and the default
 * command is put in front where none is named; afterwards, leftover words are refused. Errors in
 * the arguments reach the caller as std::invalid_argument with a one-line reason. The callbacks
 * hold a reference to the Options, which has to outlive the parse.
 */
#include "run/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "base/text_format.h"

namespace velidor::host {

namespace {

// Advances `at` over a run of digits; returns how many there were.
std::size_t digitsAt(const std::string& text, std::size_t& at) {
    // Compares with '0' to '9' directly, so the result does not depend on the locale.
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - start;
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
bool isDecimal(const std::string& text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "+"
    // are refused.
    std::size_t mantissa = digitsAt(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digitsAt(text, at);
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        // An exponent sign or letter without digits, as in "1e" or "1e+", is no number.
        if (digitsAt(text, at) == 0) return false;
    }
    // The whole text must be used up: "12mm" stops at the first m and is refused.
    return at == text.size();
}

// Plain decimal only: no hexadecimal, no "inf" or "nan", no trailing text, an
// exponent only with its digits. strtod alone accepts all of those.
double number(const std::string& option, const std::string& text) {
    if (!isDecimal(text)) throw std::invalid_argument(option + " needs a number, got '" + text + "'");
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would be mistaken for a failure.
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    // The syntax check passes "1e999", which has no finite double; it is caught here.
    if (errno == ERANGE || !std::isfinite(value))
        throw std::invalid_argument(option + " needs a number, got '" + text + "'");
    return value;
}

double positive(const std::string& option, const std::string& text) {
    const double value = number(option, text);
    // Zero is refused as well, because some fields use it to mean that nothing was given: a
    // tolerance of 0, for one, selects the quarter voxel.
    if (!(value > 0.0)) throw std::invalid_argument(option + " must be positive, got '" + text + "'");
    return value;
}

std::array<double, 3> point(const std::string& option, const std::string& text) {
    std::array<double, 3> p{};
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = text.find(',', start);
        const bool last = k == 2;
        // The first two numbers must be followed by a comma and the third must not. "1,2" fails at
        // the second number and "1,2,3,4" at the third.
        if (last != (comma == std::string::npos))
            throw std::invalid_argument(option + " needs X,Y,Z in mm, got '" + text + "'");
        // Each piece goes through the strict number check, so a space after a comma is refused
        // too.
        p[k] = number(option, text.substr(start, last ? std::string::npos : comma - start));
        // After the third number comma is npos and this wraps to 0, which does no harm as the loop
        // ends there.
        start = comma + 1;
    }
    return p;
}

// A direction along one axis is that axis's pull, without turning the part.
void setPullDirection(Options& o, const std::array<double, 3>& d) {
    // The check below also refuses components so large that their squares overflow to infinity,
    // such as 1e200.
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        throw std::invalid_argument("--pull needs a direction of non-zero length, got (0, 0, 0)");
    // The axis is taken when the other two components are exactly zero: (0, 0, 5) gives axis 2.
    // pullDirection then keeps the zeros the caller set, which the analysis reads as no turn.
    for (int axis = 0; axis < 3; ++axis)
        if (d[(axis + 1) % 3] == 0.0 && d[(axis + 2) % 3] == 0.0) {
            o.pullAxis = axis;
            return;
        }
    // The part is turned so that the direction becomes z, hence axis 2. (3, 0, 4) has length 5 and
    // is stored as (0.6, 0, 0.8).
    o.pullAxis = 2;
    o.pullDirection = {d[0] / length, d[1] / length, d[2] / length};
}

// An option with one value, checked by `store` as it is parsed; given twice,
// the last one counts.
void valueOption(CLI::App& command, const std::string& name, const std::string& meaning,
                 const std::function<void(const std::string&)>& store, const std::string& valueName) {
    // With TakeLast, store sees only the final value, so an earlier one on the same line is not
    // even checked. A std::invalid_argument thrown by store is not a CLI11 error and passes the
    // catches in parseCommandLine with its own message.
    command.add_option_function<std::string>(name, store, meaning)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

}  // namespace

int wholeNumber(const std::string& option, const std::string& text, int lo, int hi) {
    // Only a plus sign is skipped. A minus leaves no digits at this position, so negative numbers
    // are refused as no whole number.
    std::size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
    const std::size_t digits = digitsAt(text, at);
    // Nine digits at most, leading zeros included, so the value fits a 32-bit long and strtol
    // cannot overflow.
    if (digits == 0 || digits > 9 || at != text.size()) throw std::invalid_argument(option + " needs a whole number, got '" + text + "'");
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < lo || value > hi)
        throw std::invalid_argument(option + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                    ", got '" + text + "'");
    return static_cast<int>(value);
}

// Registers the options of the analyse command on the given app. Every callback keeps a reference
// to o, so o must live until the parse is over. Callbacks run in the order of definition, which
// matters where two options write the same fields.
void addAnalyseOptions(CLI::App& command, Options& o) {
    command.add_option("PART", o.input, "STL, OBJ, PLY, 3MF, STEP or IGES file (default: the built-in sample housing)")
        ->type_name("");
    // Sets the same three fields as --unit inch. If both are given, the callback of --unit runs
    // later and wins.
    command.add_flag_callback("--inch", [&o] { o.unit = "inch", o.unitScale = 25.4, o.unitGiven = true; },
                              "the file is in inches (--unit inch)");
    valueOption(command, "--unit", "the file's unit (default mm; a STEP or IGES file's own unit comes first)",
                [&o](const std::string& v) {
                    // The factor converts a length in the file's unit to mm.
                    const struct {
                        const char* name;
                        double mm;
                    } units[] = {{"mm", 1.0}, {"cm", 10.0}, {"m", 1000.0}, {"inch", 25.4}};
                    for (const auto& u : units)
                        if (v == u.name) {
                            o.unit = u.name;
                            o.unitScale = u.mm;
                            // Lets the CAD reader tell a unit the user typed from the default one.
                            o.unitGiven = true;
                            return;
                        }
                    throw std::invalid_argument("--unit needs mm, cm, m or inch, got '" + v + "'");
                },
                "mm|cm|m|inch");
    valueOption(command, "--voxel", "voxel edge length (default: from the part's extent and --budget)",
                [&o](const std::string& v) { o.voxelSize = positive("--voxel", v); }, "MM");
    valueOption(command, "--tolerance",
                "STEP and IGES: the tessellation's largest distance from the exact surface (default a quarter voxel)",
                [&o](const std::string& v) { o.toleranceMm = positive("--tolerance", v); }, "MM");
    valueOption(command, "--body", "STEP and IGES: analyse only the N-th solid (from 1) or the largest",
                [&o](const std::string& v) {
                    // The range starts at 1 because 0 means that no solid was picked.
                    o.body = v == "largest" ? kLargestSolid : wholeNumber("--body", v, 1, 1000000);
                },
                "N|largest");
    valueOption(command, "--budget", "grid voxels for the automatic voxel size (default 16000000)",
                [&o](const std::string& v) { o.voxelBudget = positive("--budget", v); }, "N");
    valueOption(command, "--memory", "refuse grids that need more memory (default nine tenths of this machine's, " +
                                         format("%.0f", defaultMemoryBudgetMb()) + ")",
                [&o](const std::string& v) { o.memoryMb = positive("--memory", v); }, "MB");
    valueOption(command, "--material", "a built-in grade, e.g. PP, ABS, PA66-GF30 (velidor materials lists them; "
                "default PP)",
                [&o](const std::string& v) { o.material = v; }, "NAME");
    // Defined after --material, so its callback runs later: the file wins.
    valueOption(command, "--material-file", "the material from a JSON file (its fields in the README); "
                "overrides --material",
                [&o](const std::string& v) {
                    if (v.empty()) throw std::invalid_argument("--material-file needs a file name");
                    o.materialFile = v;
                    // Clears the other two sources of a material, so that the file is the only one
                    // left.
                    o.materialText.clear();
                    o.material.clear();
                },
                "FILE.json");
    // All values arrive in one callback, in the order typed. Without allow_extra_args(false) a
    // gate would also swallow the words after it: in "--gate 1,2,3 part.stl" the file name must
    // stay free for PART.
    command
        .add_option_function<std::vector<std::string>>(
            "--gate",
            [&o](const std::vector<std::string>& values) {
                for (const auto& v : values) o.gates.push_back(point("--gate", v));
            },
            "gate position in mm; may be repeated (default: the solver's own)")
        ->type_name("X,Y,Z")
        ->take_all()
        ->allow_extra_args(false);
    valueOption(command, "--pull", "pull axis or direction (default z); a direction turns the part so it becomes z",
                [&o](const std::string& axis) {
                    // Reset first, so that a plain axis leaves no direction behind.
                    o.pullDirection = {0.0, 0.0, 0.0};
                    if (axis == "x") o.pullAxis = 0;
                    else if (axis == "y") o.pullAxis = 1;
                    else if (axis == "z") o.pullAxis = 2;
                    else {
                        // The message of point() speaks only of X,Y,Z in mm; this one also names
                        // the axis letters. setPullDirection is called outside the try, so its
                        // message about a zero length still gets through.
                        const std::string why = "--pull needs x, y, z or a direction X,Y,Z, got '" + axis + "'";
                        std::array<double, 3> d{};
                        try {
                            d = point("--pull", axis);
                        } catch (const std::invalid_argument&) {
                            throw std::invalid_argument(why);
                        }
                        setPullDirection(o, d);
                    }
                },
                "x|y|z|X,Y,Z");
    valueOption(command, "--draft", "report faces with less draft than this (default 1)",
                [&o](const std::string& v) {
                    const double d = number("--draft", v);
                    // At 90 degrees the bound is open: 89.9 passes and 90 does not, while 0 is
                    // allowed.
                    if (!(d >= 0.0 && d < 90.0))
                        throw std::invalid_argument("--draft must be from 0 to below 90 degrees, got '" + v + "'");
                    o.draftDegrees = d;
                },
                "DEGREES");
    valueOption(command, "--thickness",
                "wall thickness method: ray (across the wall along the inward normal, the default) or sphere "
                "(largest inscribed ball)",
                [&o](const std::string& v) {
                    // The analysis takes every name other than "sphere" as the ray method, so a
                    // misspelt one has to be stopped here.
                    if (v != "ray" && v != "sphere")
                        throw std::invalid_argument("--thickness needs ray or sphere, got '" + v + "'");
                    o.thicknessMethod = v;
                },
                "ray|sphere");
    valueOption(command, "--knife", "report gaps between faces up to this width as knife edges (default 0.5, "
                "at least two voxel edges)",
                [&o](const std::string& v) { o.knifeMm = positive("--knife", v); }, "MM");
    valueOption(command, "--time", "injection time in seconds (default 1)",
                [&o](const std::string& v) { o.injectionTime = positive("--time", v); }, "S");
    valueOption(command, "--json", "write the report as JSON", [&o](const std::string& v) { o.jsonPath = v; },
                "FILE");
    valueOption(command, "--out", "write PNG maps and VTK files into DIR",
                [&o](const std::string& v) { o.outDir = v; }, "DIR");
    command.add_flag_callback("--all-axes", [&o] { o.allAxes = true; }, "maps along all three axes");
    valueOption(command, "--threads", "worker threads of the host (default: all cores, at most 8)",
                [&o](const std::string& v) {
                    const double n = positive("--threads", v);
                    // Read as a decimal, so "8.0" and "1e1" count as whole numbers while 2.5 does
                    // not. The upper limit also keeps the cast to int in range.
                    if (n != std::floor(n) || n > 256)
                        throw std::invalid_argument("--threads needs a whole number up to 256, got '" + v + "'");
                    o.threads = static_cast<int>(n);
                },
                "N");
    valueOption(command, "--cavity-pressure", "mean cavity pressure for the clamp force estimate (default 40)",
                [&o](const std::string& v) { o.cavityPressureMPa = positive("--cavity-pressure", v); }, "MPA");
    valueOption(command, "--max-pressure",
                "the machine's injection pressure: voxels needing more are short-shot risks (default 150)",
                [&o](const std::string& v) { o.maxPressureMPa = positive("--max-pressure", v); }, "MPA");
    valueOption(command, "--rib-fraction",
                "largest rib thickness, as a share of its wall, before its root risks a sink mark (default 0.6)",
                [&o](const std::string& v) {
                    const double f = positive("--rib-fraction", v);
                    // Catches a percentage typed as a share, such as 60 for 0.6.
                    if (f > 2.0) throw std::invalid_argument("--rib-fraction must be at most 2, got '" + v + "'");
                    o.ribFraction = f;
                },
                "F");
    command.add_flag_callback("--quiet", [&o] { o.quiet = true; }, "no progress lines");
}

bool parseCommandLine(CLI::App& app, int argc, const char* const* argv, const std::string& defaultCommand) {
    // Drops the program's name. With argc 0 there is none to drop, and the list stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool help = !args.empty() && (args[0] == "--help" || args[0] == "-h");
    bool named = false;
    // The filter makes CLI11 return the declared subcommands; without one it returns those already
    // parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        named = named || (!args.empty() && sub->check_name(args[0]));
    if (help) return false;
    // "part.stl --voxel 0.5" becomes "analyse part.stl --voxel 0.5". An empty line becomes the
    // default command alone, which analyses the sample housing.
    if (!named) args.insert(args.begin(), defaultCommand);
    // Help wins wherever it stands, so a line with --help returns false even if its other options
    // are wrong.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") return false;
    // Unknown words are collected, not thrown, so that one line can name the first.
    app.allow_extras();
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) sub->allow_extras();
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    try {
        app.parse(args);
    } catch (const CLI::ArgumentMismatch& e) {
        // Keeps the part before the first colon, which is the option's name.
        const std::string what = e.what();  // "--voxel: 1 required MM missing"
        throw std::invalid_argument(what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError& e) {
        std::string reason = e.what();
        // Line breaks become spaces so that the reason stays on one line.
        for (char& c : reason)
            if (c == '\n') c = ' ';
        throw std::invalid_argument(reason);
    }
    // The argument true also collects the leftovers of the subcommands, where the words after the
    // command name end up.
    const std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
        // PART has already taken the first plain word, so a leftover without a dash is a second
        // file. Only the first leftover is reported.
        if (!extras[0].empty() && extras[0][0] == '-') throw std::invalid_argument("unknown option '" + extras[0] + "'");
        throw std::invalid_argument("only one part file may be given, got '" + extras[0] + "' as well");
    }
    return true;
}

std::string helpText(const CLI::App& app) {
    // The mode All writes out each subcommand with its options, not just its name.
    return app.help("", CLI::AppFormatMode::All);
}

namespace {

// Builds the app with its one subcommand. The options passed in are bound by reference and must
// outlive any parse with it.
struct VelidorCommand {
    CLI::App app{"velidor: judges a plastic part for injection moulding.\n"
                 "velidor PART [options] is short for velidor analyse PART [options].",
                 "velidor"};
    CLI::App* analyse = nullptr;
    explicit VelidorCommand(Options& options) {
        app.set_help_flag();  // --help is answered before parsing
        // Exactly one subcommand is required, which the default put in by parseCommandLine
        // satisfies.
        app.require_subcommand(1);
        analyse = app.add_subcommand("analyse", "analyse a part file (the default command)");
        analyse->set_help_flag();
        addAnalyseOptions(*analyse, options);
    }
};

}  // namespace

std::string usageText() {
    // Needed only to register the options; no callback runs, so nothing is written to it.
    Options unused;
    VelidorCommand command(unused);
    return helpText(command.app);
}

bool parseOptions(int argc, const char* const* argv, Options& options) {
    // Parsed into a fresh object and copied at the end, so the caller's options stay unchanged
    // when help is asked for or an error is thrown.
    Options parsed;
    VelidorCommand command(parsed);
    if (!parseCommandLine(command.app, argc, argv, "analyse")) return false;
    options = parsed;
    return true;
}

}  // namespace velidor::host
