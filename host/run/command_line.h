// The command line of the part-file host: every analysis option, parsed strictly.
#ifndef VELIDOR_HOST_RUN_COMMAND_LINE_H
#define VELIDOR_HOST_RUN_COMMAND_LINE_H

#include <string>

#include "base/options.h"

namespace CLI {
class App;
}

namespace velidor::host {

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
