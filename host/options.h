// Command line of the part-file host.
#ifndef VELIDOR_TOOLS_VELIDOR_OPTIONS_H
#define VELIDOR_TOOLS_VELIDOR_OPTIONS_H

#include <array>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace velidor::host {

struct Options {
    std::string input;                           // part file; empty: the built-in sample housing
    double voxelSize = 0.0;                      // mm; 0 = from the voxel budget
    double unitScale = 1.0;                      // file unit to mm
    std::string unit = "mm";                     // the file's unit: mm, cm, m or inch
    std::string thicknessMethod = "ray";         // "ray" across the wall along the inward normal, or "sphere"
    double draftDegrees = 1.0;                   // faces with less draft are reported
    double voxelBudget = 16.0e6;                 // grid voxels for the automatic voxel size
    double memoryMb = 8192.0;                    // refuse grids that need more
    std::string material = "PP";
    std::vector<std::array<double, 3>> gates;    // mm
    int pullAxis = 2;
    double knifeMm = 0.0;                        // knife-edge gap, mm; 0 = the default
    double injectionTime = 1.0;                  // s
    std::string jsonPath;
    std::string outDir;
    bool allAxes = false;                        // maps along x, y and z, not only the pull axis
    bool quiet = false;
    int threads = 0;                             // 0 = hardware threads, at most 8
    double cavityPressureMPa = 40.0;             // mean cavity pressure for the clamp force
    double ribFraction = 0.6;                    // largest sound rib thickness, share of its wall
};

// Inputs: command (the app or one of its subcommands), options (kept alive
// until parsing ends). Registers the part file and every analysis option on
// command; each value is checked strictly as it is parsed and stored into
// options. A subcommand that analyses a part (a viewer, a gate suggester)
// calls this and adds its own options beside.
void addAnalyseOptions(CLI::App& command, Options& options);

// Inputs: option name and its text, the allowed range. Output: the value of a
// plain decimal whole number within [lo, hi]. Throws std::invalid_argument
// with a one-line reason otherwise.
int wholeNumber(const std::string& option, const std::string& text, int lo, int hi);

// Inputs: app (with its subcommands), argc, argv as main receives them, and
// defaultCommand, the subcommand assumed when the first argument names none.
// Output: false for --help (nothing parsed), true otherwise. Throws
// std::invalid_argument with a one-line reason for an unknown option, a
// missing or malformed value.
bool parseCommandLine(CLI::App& app, int argc, const char* const* argv, const std::string& defaultCommand);

// Input: app. Output: the help text, every subcommand with every option.
std::string helpText(const CLI::App& app);

// The help text of the velidor command (--help).
std::string usageText();

// Inputs: argc, argv as main receives them (`velidor [analyse] [PART]
// [options]`). Output: the options. Throws std::invalid_argument with a
// one-line reason for an unknown option, a missing or malformed value;
// returns false (options untouched) for --help.
bool parseOptions(int argc, const char* const* argv, Options& options);

}  // namespace velidor::host

#endif
