// points_command.cpp - `vtalarm-sim points FILE [--degrees [--datum
// world|tokyo]]`: the rows the tool would put in its point list for a
// custom information file, one a line, UTF-8. Plain: exactly as they stand
// in the list ("name,lon,lat" in arc-milliseconds, Tokyo datum). With
// --degrees: a header line "name,lat,lon" and each point in degrees of the
// chosen datum (world: the position the tool converts to the point), the
// name quoted when CSV needs it: the form make-points reads back.
// The file is read by the tool's own loadPointFile on a scratch device.
// Exit 1 when the file cannot be opened or gives no point (or plainly is
// another kind of file); more points than the tool watches is a warning.
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "cli/events_output.h"
#include "files/csv.h"
#include "points/points_datum.h"
#include "points/tool_rows.h"
#include "replay/replay.h"

namespace sim {

namespace {

struct PointsArguments {
  std::string file;
  bool degrees = false;
  std::string datum = "world";
};

std::string degreesRow(const ReplayPoint& p, bool world) {
  DegreesPosition d = world ? worldDegreesFromTokyo({p.lon, p.lat}) : degreesOf({p.lon, p.lat});
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ",%.7f,%.7f", d.lat, d.lon);
  return csvField(p.name) + numbers;
}

int pointsCommand(const PointsArguments& args, CliStreams io) {
  if (outputIsAnInput(io, {{"the points file", std::filesystem::u8path(args.file)}}, streamOutputs(io, "")))
    return EXIT_BAD_INPUT;
  PointsFileCheck check = checkPointsFile(std::filesystem::u8path(args.file), args.file);
  if (!check.problem.empty()) {
    io.err << "vtalarm-sim: points " << check.problem << '\n';
    return EXIT_RUN_PROBLEM;
  }
  if (!check.warning.empty()) io.err << "vtalarm-sim: warning: " << check.warning << '\n';
  if (args.degrees) io.out << "name,lat,lon\n";
  for (const std::string& row : check.rows) {
    if (!args.degrees) {
      io.out << row << '\n';
      continue;
    }
    std::optional<ReplayPoint> p = pointFromRow(row);
    if (p) io.out << degreesRow(*p, args.datum == "world") << '\n';
    else io.err << "vtalarm-sim: points: the row \"" << row << "\" does not split into name, lon and lat\n";
  }
  io.out.flush();
  return EXIT_OK;
}

}  // namespace

void addPointsCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto args = std::make_shared<PointsArguments>();
  CLI::App* points = app.add_subcommand("points", "print the point rows the tool reads from a custom information file");
  points->add_option("file", args->file, "the custom information file (.rcm)")->required();
  points->add_flag("--degrees", args->degrees, "print \"name,lat,lon\" in degrees, with a header line");
  points->add_option("--datum", args->datum, "the datum of the degrees printed with --degrees")
      ->check(CLI::IsMember({"world", "tokyo"}))
      ->capture_default_str();
  points->callback([args, streams, &action] { action = [args, streams] { return pointsCommand(*args, streams); }; });
}

}  // namespace sim
