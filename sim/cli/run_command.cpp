// run_command.cpp - `vtalarm-sim run SCENARIO [--events FILE|-] [--out DIR]`:
// loads and checks the scenario, plays it, and writes the readable timeline
// to standard output (standard error when the events go to standard
// output), the events as JSON Lines, and screenshots under DIR.
#include <fstream>
#include <memory>

#include "cli/cli.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace sim {

namespace {

struct RunArguments {
  std::string scenario;
  std::string events;
  std::string out;
};

int runCommand(const RunArguments& args, CliStreams io) {
  Scenario scenario;
  try {
    scenario = loadScenario(args.scenario);
  } catch (const ScenarioError& e) {
    for (const std::string& p : e.problems) io.err << p << '\n';
    return EXIT_BAD_INPUT;
  }
  RunOptions options;
  options.keepEvents = false;  // streamed to the timeline and --events only
  if (!args.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(args.out, ec);
    if (ec || !std::filesystem::is_directory(args.out)) {
      io.err << "vtalarm-sim: --out " << args.out << ": cannot make the folder: " << ec.message() << '\n';
      return EXIT_BAD_INPUT;
    }
    options.outDir = std::filesystem::path(args.out);
  }
  std::unique_ptr<std::ofstream> eventsFile;
  options.timeline = &io.out;
  if (args.events == "-") {
    options.events = &io.out;
    options.timeline = &io.err;
  } else if (!args.events.empty()) {
    eventsFile = std::make_unique<std::ofstream>(args.events, std::ios::binary | std::ios::trunc);
    if (!*eventsFile) {
      io.err << "vtalarm-sim: --events " << args.events << ": cannot write the file\n";
      return EXIT_BAD_INPUT;
    }
    options.events = eventsFile.get();
  }
  RunResult result = runScenario(scenario, options);
  if (eventsFile) {
    eventsFile->close();
    if (!*eventsFile) {
      io.err << "vtalarm-sim: --events " << args.events << ": writing failed\n";
      return EXIT_RUN_PROBLEM;
    }
  }
  if (result.status != 0) {
    io.err << "vtalarm-sim: " << result.problem << '\n';
    return EXIT_RUN_PROBLEM;
  }
  return EXIT_OK;
}

}  // namespace

void addRunCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto args = std::make_shared<RunArguments>();
  CLI::App* run = app.add_subcommand("run", "play a scenario");
  run->add_option("scenario", args->scenario, "the scenario file (JSON)")->required();
  run->add_option("--events", args->events, "write the events as JSON Lines to FILE, or - for standard output")
      ->type_name("FILE|-");
  run->add_option("--out", args->out, "the folder for screenshots, the device's files and reports (default: the current folder)")
      ->type_name("DIR");
  run->callback([args, streams, &action] { action = [args, streams] { return runCommand(*args, streams); }; });
}

}  // namespace sim
