// cli.cpp - parses the command line and dispatches to the chosen subcommand.
#include "cli/cli.h"

namespace sim {

int cliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"vtalarm-sim: plays scenarios on the simulated Pocket PC", "vtalarm-sim"};
  app.require_subcommand(1);
  CliStreams streams{out, err};
  CommandAction action;
  addRunCommand(app, streams, action);
  addPointsCommand(app, streams, action);
  addReplayCommand(app, streams, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e, out, err);
    return code == 0 ? EXIT_OK : EXIT_BAD_INPUT;
  }
  return action ? action() : EXIT_BAD_INPUT;
}

}  // namespace sim
