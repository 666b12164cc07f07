// cli.cpp - parses the command line and dispatches to the chosen subcommand.
// Every option's default is shown in its --help; a word that names no
// subcommand is refused by name, with the list of those there are.
#include "cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "files/out_file.h"

namespace sim {

int cliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"vtalarm-sim: plays scenarios on the simulated Pocket PC", "vtalarm-sim"};
  app.require_subcommand(1);
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", std::string("vtalarm-sim ") + SIM_VERSION + " (the tool: " + TOOL_VERSION + ")");
  CliStreams streams{out, err};
  CommandAction action;
  addRunCommand(app, streams, action);
  addPointsCommand(app, streams, action);
  addReplayCommand(app, streams, action);
  addMakePointsCommand(app, streams, action);
  addServeCommand(app, streams, action);
  std::string names;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + sub->get_name();
    known = known || (argc > 1 && sub->get_name() == argv[1]);
  }
  if (argc > 1 && argv[1][0] != '-' && !known) {
    err << "vtalarm-sim: there is no subcommand \"" << argv[1] << "\"; the subcommands are " << names
        << " (vtalarm-sim --help)\n";
    return EXIT_BAD_INPUT;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e, out, err);
    return code == 0 ? EXIT_OK : EXIT_BAD_INPUT;
  }
  if (!action) return EXIT_BAD_INPUT;
  int code;
  try {
    code = action();
  } catch (const std::bad_alloc&) {
    err << "vtalarm-sim: out of memory\n";
    return EXIT_RUN_PROBLEM;
  }
  // Output that could not be written is a failure, whatever ran.
  out.flush();
  std::string reason = writeFailureReason(out);
  if (&out == &std::cout && (std::fflush(stdout) != 0 || std::ferror(stdout))) reason = std::strerror(errno);
  if (!out || !reason.empty()) {
    err << "vtalarm-sim: standard output: writing failed" << (reason.empty() ? "" : ": " + reason) << '\n';
    return code == EXIT_OK ? EXIT_RUN_PROBLEM : code;
  }
  return code;
}

}  // namespace sim
