// run_command.cpp - `vtalarm-sim run SCENARIO [--events FILE|-] [--out DIR]
// [--quiet | --only KIND,...] [--strict]`: loads and checks the scenario, plays it,
// and writes the readable timeline to standard output (standard error when
// the events go to standard output), the events as JSON Lines, and
// screenshots under DIR. The timeline introduces each kind of event with a
// legend line where it first appears, and ends with a summary line
// (alerts, boxes, files written, exit code).
#include <algorithm>
#include <memory>

#include "cli/cli.h"
#include "cli/events_output.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace sim {

namespace {

struct RunArguments {
  std::string scenario;
  std::string events;
  std::string out;
  bool quiet = false;
  std::vector<std::string> only;
  bool strict = false;
};

int runCommand(const RunArguments& args, CliStreams io) {
  Scenario scenario;
  try {
    scenario = loadScenario(args.scenario);
  } catch (const ScenarioError& e) {
    for (const std::string& p : e.problems) io.err << shownLines(p) << '\n';
    return EXIT_BAD_INPUT;
  }
  TimelineView view = args.quiet ? quietTimelineView() : TimelineView{};
  for (const std::string& kind : args.only) {
    const std::vector<std::string>& kinds = timelineKinds();
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
      std::string all;
      for (const std::string& k : kinds) all += (all.empty() ? "" : ",") + k;
      io.err << "vtalarm-sim: --only: no event kind \"" << kind << "\"; the kinds are " << all << '\n';
      return EXIT_BAD_INPUT;
    }
    view.only.insert(kind);
  }
  RunOptions options;
  options.keepEvents = false;  // streamed to the timeline and --events only
  options.timelineView = &view;
  options.strict = args.strict;
  if (!args.out.empty()) options.outDir = std::filesystem::path(args.out);
  std::vector<NamedFile> inputs = {{"the scenario", std::filesystem::u8path(args.scenario)}};
  for (const std::filesystem::path& input : runInputs(scenario, options)) inputs.push_back({"the scenario's file", input});
  if (outputIsAnInput(io, inputs, streamOutputs(io, args.events))) return EXIT_BAD_INPUT;
  // The folder is claimed before anything runs, and held to the end.
  std::unique_ptr<OutFolderClaim> claim;
  try {
    claim = claimRunOutFolder(scenario, options.outDir);
  } catch (const OutFolderError& e) {
    io.err << "vtalarm-sim: --out " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }
  EventsOutput events;
  if (!openEventsOutput(args.events, io, events)) return EXIT_BAD_INPUT;
  options.events = events.events;
  options.timeline = events.shown;
  RunResult result = runScenario(scenario, options);
  int code = closeEventsOutput(events, io);
  if (result.status != 0) {
    io.err << "vtalarm-sim: " << shownLines(result.problem) << '\n';
    code = result.status == 2 ? EXIT_BAD_INPUT : EXIT_RUN_PROBLEM;
  }
  *options.timeline << timelineSummary(view, code) << '\n';
  return code;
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
  run->add_flag("--quiet", args->quiet, "show only the alerts, the boxes and the closing summary");
  run->add_option("--only", args->only, "show only these kinds of event (sound,box,banner,...)")
      ->delimiter(',')
      ->type_name("KIND,...");
  run->add_flag("--strict", args->strict,
                "fail the run when a box or dialog meets no answer of the scenario (each is an `unanswered` event)");
  run->callback([args, streams, &action] { action = [args, streams] { return runCommand(*args, streams); }; });
}

}  // namespace sim
