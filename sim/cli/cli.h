// cli.h - the command line of vtalarm-sim: a thin dispatcher over
// subcommands, one file each. A subcommand adds itself to the app and,
// when chosen, leaves the action that carries it out.
//   vtalarm-sim run SCENARIO [--events FILE|-] [--out DIR]
//   vtalarm-sim points FILE [--degrees [--datum world|tokyo]]
//   vtalarm-sim replay --points FILE.rcm --track TRACK [options]
//   vtalarm-sim make-points PLACES OUT.rcm [--datum world|tokyo] [options]
//   vtalarm-sim --version
//   vtalarm-sim serve SCENARIO | --points FILE.rcm --track TRACK [options]
// Exit codes: 0 done, 1 a problem while running, 2 a bad scenario or a bad
// command line.
#ifndef VTALARM_SIM_CLI_H
#define VTALARM_SIM_CLI_H

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

namespace sim {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_RUN_PROBLEM = 1;
inline constexpr int EXIT_BAD_INPUT = 2;

inline constexpr const char* SIM_VERSION = "1.1";
inline constexpr const char* TOOL_VERSION = "Ver.10.03";

struct CliStreams {
  std::ostream& out;
  std::ostream& err;
};

using CommandAction = std::function<int()>;

// Runs the command line; streams take what would go to standard output and
// standard error.
int cliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The subcommands (one file each).
void addRunCommand(CLI::App& app, CliStreams streams, CommandAction& action);  // run_command.cpp
void addPointsCommand(CLI::App& app, CliStreams streams, CommandAction& action);  // points_command.cpp
void addReplayCommand(CLI::App& app, CliStreams streams, CommandAction& action);  // replay_command.cpp
void addMakePointsCommand(CLI::App& app, CliStreams streams, CommandAction& action);  // make_points_command.cpp
void addServeCommand(CLI::App& app, CliStreams streams, CommandAction& action);   // serve_command.cpp

}  // namespace sim

#endif
