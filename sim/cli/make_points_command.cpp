// make_points_command.cpp - `vtalarm-sim make-points WAYPOINTS OUT.rcm
// [--datum world|tokyo] [--force]`: a custom information file from a GPX
// file's waypoints or a CSV file of "name,lat,lon" in degrees (world datum
// unless --datum tokyo). Every place that cannot become a point as it is
// is reported with its line, and then no file is written (exit 2). An
// existing OUT.rcm is replaced only with --force.
#include <memory>

#include "cli/cli.h"
#include "files/out_file.h"
#include "points/make_points.h"

namespace sim {

namespace {

struct MakePointsArguments {
  std::string input;
  std::string output;
  std::string datum = "world";
  bool force = false;
};

int makePointsCommand(const MakePointsArguments& args, CliStreams io) {
  std::filesystem::path input = std::filesystem::u8path(args.input), output = std::filesystem::u8path(args.output);
  WaypointFile places = readWaypointFile(input, args.input);
  PointDatum datum = args.datum == "tokyo" ? PointDatum::Tokyo : PointDatum::World;
  MadePoints made = makePointRecords(places.points, datum, args.input);
  std::vector<std::string> problems = places.problems;
  problems.insert(problems.end(), made.problems.begin(), made.problems.end());
  if (!problems.empty()) {
    for (const std::string& p : problems) io.err << p << '\n';
    io.err << "vtalarm-sim: make-points: " << problems.size() << (problems.size() == 1 ? " problem" : " problems")
           << "; " << args.output << " was not written\n";
    return EXIT_BAD_INPUT;
  }
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(output, ec)) && !args.force) {
    io.err << "vtalarm-sim: make-points: " << args.output << " exists; give --force to replace it\n";
    return EXIT_BAD_INPUT;
  }
  if (std::filesystem::is_directory(output, ec)) {
    io.err << "vtalarm-sim: make-points: " << args.output << " is a folder\n";
    return EXIT_BAD_INPUT;
  }
  if (std::string failed = replaceWholeFile(output, rcmFileBytes(made.records)); !failed.empty()) {
    io.err << "vtalarm-sim: make-points: " << args.output << ": writing failed: " << failed << '\n';
    return EXIT_RUN_PROBLEM;
  }
  io.out << "make-points: " << made.records.size() << (made.records.size() == 1 ? " point" : " points") << " written to "
         << args.output << " (" << (datum == PointDatum::World ? "world datum converted to Tokyo" : "Tokyo datum")
         << ", names in code page 932)\n";
  return EXIT_OK;
}

}  // namespace

void addMakePointsCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto args = std::make_shared<MakePointsArguments>();
  CLI::App* cmd = app.add_subcommand("make-points", "make a custom information file from waypoints (GPX or CSV)");
  cmd->add_option("waypoints", args->input, "GPX waypoints (<wpt> with <name>) or CSV \"name,lat,lon\" in degrees")
      ->required()
      ->type_name("FILE");
  cmd->add_option("output", args->output, "the custom information file to write")->required()->type_name("OUT.rcm");
  cmd->add_option("--datum", args->datum, "the datum of the waypoints' degrees")
      ->check(CLI::IsMember({"world", "tokyo"}))
      ->capture_default_str();
  cmd->add_flag("--force", args->force, "replace OUT.rcm when it exists");
  cmd->callback([args, streams, &action] { action = [args, streams] { return makePointsCommand(*args, streams); }; });
}

}  // namespace sim
