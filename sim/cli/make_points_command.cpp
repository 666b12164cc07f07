// make_points_command.cpp - `vtalarm-sim make-points PLACES OUT.rcm
// [--datum world|tokyo] [--skip-bad] [--tag KEY=VALUE ... [--style
// KEY=VALUE:!! ...]] [--along TRACK --within METRES [--speed-kmh N]]
// [--force]`: a custom information file from a place file (GPX, KML, KMZ,
// CSV, unicsv or OpenStreetMap, points/waypoints.h) in degrees (world
// datum unless --datum tokyo). Every place that cannot become a point as it is is
// reported with its line, and then no file is written (exit 2), unless
// --skip-bad, which writes the others and lists each one it skipped. With
// --along, only the places within METRES of the drive are kept, in the
// order the drive meets them, at most as many as the tool watches. An
// existing OUT.rcm is replaced only with --force, and only when it is a
// plain file (never a link, a device or a pipe); the new file is made
// beside it and renamed over it once whole. OUT.rcm may not be one of the
// files read.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "files/out_file.h"
#include "track/along_drive.h"
#include "points/make_points.h"
#include "points/osm_places.h"
#include "points/tool_rows.h"
#include "track/track_reader.h"

namespace sim {

namespace {

// Turns a file of places into a custom information file, or refuses and leaves the output as it
// was. The option values land in one shared struct, and parsing only stores an action that later
// runs makePointsCommand on it. That function builds the OpenStreetMap query, reads the optional
// track and then the places, reduces and reorders them along the drive, converts them to records
// and writes these in one go. Problems from reading and from converting are gathered into one
// list, which either stops the command or is reported as skipped places.
struct MakePointsArguments {
  std::string input;
  std::string output;
  std::string datum = "world";
  bool force = false;
  bool skipBad = false;
  std::vector<std::string> tags;
  std::vector<std::string> styles;
  std::string along;
  double within = 0;
  double speedKmh = 0;
};

constexpr const char* PREFIX = "vtalarm-sim: make-points: ";

// Rounded to one decimal: 12345 m gives "12.3 km".
std::string kilometres(double metres) {
  char t[32];
  std::snprintf(t, sizeof t, "%.1f km", metres / 1000);
  return t;
}

// Hours, minutes and seconds, with the part of a second dropped: 3725999 ms is 3725 s and gives
// "1:02:05". Hours are not wrapped at 24.
std::string clockText(int64_t ms) {
  int64_t s = ms / 1000;
  char t[32];
  std::snprintf(t, sizeof t, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return t;
}

std::string plural(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Ends a run whose track or places could not be read. The reason is already on io.err; this adds
// that no output came of it.
int notWritten(const std::string& output, CliStreams io) {
  io.err << PREFIX << output << " was not written\n";
  return EXIT_BAD_INPUT;
}

// Every refusal returns before writeWholeFile, so an early return leaves an existing output
// untouched. Those refusals all give EXIT_BAD_INPUT; a failed write gives EXIT_RUN_PROBLEM. Keep
// new checks above the write.
int makePointsCommand(const MakePointsArguments& args, CliStreams io) {
  std::filesystem::path input = std::filesystem::u8path(args.input), output = std::filesystem::u8path(args.output);
  OsmQuery query;
  for (const std::string& t : args.tags) {
    std::string problem;
    // An empty result means the text was refused and problem holds the reason. The first bad tag
    // ends the command before any file is read.
    std::optional<OsmTagRule> rule = osmTagRule(t, &problem);
    if (!rule) {
      io.err << PREFIX << problem << '\n';
      return EXIT_BAD_INPUT;
    }
    query.rules.push_back(*rule);
  }
  // Styles are applied after the whole tag loop, so the query already holds every rule, in
  // whatever order --tag and --style were mixed on the command line.
  for (const std::string& s : args.styles)
    if (std::string problem = applyOsmStyle(s, query); !problem.empty()) {
      io.err << PREFIX << problem << '\n';
      return EXIT_BAD_INPUT;
    }
  // The file written is never one read: checked before anything is read.
  std::vector<NamedFile> inputs = {{"the places", input}};
  if (!args.along.empty()) inputs.push_back({"--along", std::filesystem::u8path(args.along)});
  if (std::string same = outputIsAnInput(inputs, {{"the output", output}}); !same.empty()) {
    io.err << PREFIX << same << '\n';
    return EXIT_BAD_INPUT;
  }
  std::optional<Track> track;
  if (!args.along.empty()) {
    try {
      TrackReadOptions read;
      // Zero is the field's value when --speed-kmh was not given; the default of TrackReadOptions
      // then stays in force.
      if (args.speedKmh > 0) read.speedKmh = args.speedKmh;
      track = readTrackFile(std::filesystem::u8path(args.along), read);
    } catch (const TrackError& e) {
      io.err << PREFIX << "--along: " << e.what() << '\n';
      return notWritten(args.output, io);
    }
  }
  WaypointFile places = readWaypointFile(input, args.input, &query);
  if (!places.failure.empty()) {
    io.err << places.failure << '\n';
    return notWritten(args.output, io);
  }
  // Can only be asked after reading, because the reader's result tells whether the file is
  // OpenStreetMap. Tags given with another kind of file are refused rather than ignored.
  if (!query.rules.empty() && !places.openStreetMap) {
    io.err << PREFIX << "--tag and --style choose places of an OpenStreetMap file; " << args.input << " is none\n";
    return EXIT_BAD_INPUT;
  }
  for (const std::string& n : places.notes) io.err << "vtalarm-sim: note: " << n << '\n';

  // The places in the order they are written: the file's, or the drive's.
  std::vector<Waypoint> order = places.points;
  std::vector<PlaceOnDrive> met;
  if (track) {
    // From here order[i] is met[i].place, so an index into the one fits the other. The message
    // about left-out places relies on this.
    met = placesAlong(places.points, *track, args.within);
    order.clear();
    for (const PlaceOnDrive& m : met) order.push_back(m.place);
  }
  // The option accepts just "world" and "tokyo", so whatever is not "tokyo" is the world datum.
  PointDatum datum = args.datum == "tokyo" ? PointDatum::Tokyo : PointDatum::World;
  MadePoints made = makePointRecords(order, datum, args.input);
  std::vector<std::string> problems = places.problems;
  // Reading problems cover the whole place file, while conversion problems cover just the places
  // in order. With --along, a place far from the drive that would fail to convert is therefore not
  // reported here.
  problems.insert(problems.end(), made.problems.begin(), made.problems.end());
  if (!problems.empty() && !args.skipBad) {
    for (const std::string& p : problems) io.err << p << '\n';
    io.err << PREFIX << plural(problems.size(), "problem", "problems") << " (--skip-bad writes the other places); "
           << args.output << " was not written\n";
    return EXIT_BAD_INPUT;
  }
  for (const std::string& p : problems) io.err << "vtalarm-sim: skipped: " << p << '\n';

  // Trimming is done for a drive only, where the order says which places come first. Without
  // --along all records are kept and a warning follows after the write.
  if (track && made.records.size() > WATCHED_POINTS) {
    size_t leftOut = made.records.size() - WATCHED_POINTS;
    // A record's index is not its place's index once bad places are skipped: if place 1 is bad,
    // record 1 comes from place 2. placeOf leads back to the place, here that of the first record
    // left out.
    const PlaceOnDrive& first = met[made.placeOf[WATCHED_POINTS]];
    made.records.resize(WATCHED_POINTS);
    io.err << PREFIX << leftOut << " more " << (leftOut == 1 ? "place lies" : "places lie") << " within " << args.within
           << " m of the drive, from " << kilometres(first.metres) << " (" << clockText(first.ms)
           << " into the drive) on: left out, as the tool watches only the first " << WATCHED_POINTS << " rows\n";
  }
  // Reached with no places at all, with none near the drive, or with --skip-bad when every place
  // was bad. The message differs for these, and no empty file is written.
  if (made.records.empty()) {
    io.err << PREFIX << "no place found"
           << (track ? " within " + std::to_string(static_cast<long long>(std::lround(args.within))) +
                           " m of the drive (of the " + plural(places.points.size(), "place", "places") + " in " +
                           args.input + ")"
                     : std::string(problems.empty() ? "" : " that could be written"))
           << "; " << args.output << " was not written\n";
    return EXIT_BAD_INPUT;
  }
  struct stat st;
  // lstat does not follow a link, so a link is seen as itself and refused below, even when it
  // points to a plain file. When the call fails, as for a path that does not exist yet, the write
  // goes ahead and reports its own trouble.
  if (::lstat(output.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      io.err << PREFIX << args.output << " is a folder\n";
      return EXIT_BAD_INPUT;
    }
    if (!S_ISREG(st.st_mode)) {
      io.err << PREFIX << args.output
             << " is not a plain file (a link, a device or a pipe); it is not replaced, --force or not\n";
      return EXIT_BAD_INPUT;
    }
    // Asked last, so --force lifts this refusal alone and not those for a folder or a special
    // file.
    if (!args.force) {
      io.err << PREFIX << args.output << " exists; give --force to replace it\n";
      return EXIT_BAD_INPUT;
    }
  }
  if (std::string failed = writeWholeFile(output, rcmFileBytes(made.records)); !failed.empty()) {
    io.err << PREFIX << args.output << ": writing failed: " << failed << '\n';
    return EXIT_RUN_PROBLEM;
  }
  // True only without --along, as the records of a drive were cut to the limit above. The file is
  // complete all the same, and the exit code stays EXIT_OK.
  if (made.records.size() > WATCHED_POINTS)
    io.err << "vtalarm-sim: warning: " << args.output << " holds " << made.records.size()
           << " points; the tool watches only the first " << WATCHED_POINTS
           << " (--along TRACK --within METRES keeps those a drive meets)\n";
  io.out << "make-points: " << plural(made.records.size(), "point", "points") << " written to " << args.output << " ("
         << (datum == PointDatum::World ? "world datum converted to Tokyo" : "Tokyo datum") << ", names in code page 932";
  if (track) io.out << "; the places within " << args.within << " m of " << args.along << " in the order it meets them";
  // Problems can remain at this point only under --skip-bad; otherwise the command has already
  // ended.
  if (!problems.empty()) io.out << "; " << plural(problems.size(), "place", "places") << " skipped";
  io.out << ")\n";
  return EXIT_OK;
}

}  // namespace

void addMakePointsCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  // Shared because the options write into this struct while parsing, after this function has
  // returned. The callback and then the action keep it alive.
  auto args = std::make_shared<MakePointsArguments>();
  CLI::App* cmd = app.add_subcommand(
      "make-points", "make a custom information file from places (GPX, KML, KMZ, CSV, unicsv or OpenStreetMap)");
  cmd->add_option("places", args->input,
                  "GPX waypoints, KML/KMZ placemarks, CSV \"name,lat,lon\" in degrees (UTF-8 or code page 932), "
                  "unicsv, or an OpenStreetMap file (.osm.pbf, .osm, .osm.bz2) with --tag")
      ->required()
      ->type_name("FILE");
  cmd->add_option("output", args->output, "the custom information file to write")->required()->type_name("OUT.rcm");
  cmd->add_option("--datum", args->datum, "the datum of the places' degrees (and of --along's track)")
      ->check(CLI::IsMember({"world", "tokyo"}))
      ->capture_default_str();
  cmd->add_flag("--skip-bad", args->skipBad, "write the places that can be points and list each one skipped");
  // Each --tag takes exactly one value. Without allow_extra_args(false) a list option would also
  // swallow the words after it, such as the places file and the output.
  cmd->add_option("--tag", args->tags, "OpenStreetMap: take the nodes and ways with this tag (again for more)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  cmd->add_option("--style", args->styles, "OpenStreetMap: the alarm style of a --tag's places, !! or !!!")
      ->type_name("KEY=VALUE:STYLE")
      ->allow_extra_args(false);
  CLI::Option* along =
      cmd->add_option("--along", args->along, "keep the places a drive along this track meets")->type_name("TRACK");
  CLI::Option* within = cmd->add_option("--within", args->within, "with --along: the distance from the drive")
                            ->type_name("METRES")
                            ->check(CLI::Range(0.0, 100000.0));
  CLI::Option* speed = cmd->add_option("--speed-kmh", args->speedKmh,
                                       "with --along: drive a route or a track without times at this speed "
                                       "(as replay does)")
                           ->check(CLI::Range(MIN_SPEED_KMH, MAX_SPEED_KMH))
                           ->type_name("N");
  // Each needs the other, so a track never comes without a distance, and the zero default of
  // within is not used by mistake as the limit.
  along->needs(within);
  within->needs(along);
  speed->needs(along);
  cmd->add_flag("--force", args->force, "replace OUT.rcm when it exists");
  // Runs during parsing and only stores the action; cliMain calls it once the whole command line
  // has been accepted. The action variable is held by reference, so it must outlive the parse.
  cmd->callback([args, streams, &action] { action = [args, streams] { return makePointsCommand(*args, streams); }; });
}

}  // namespace sim
