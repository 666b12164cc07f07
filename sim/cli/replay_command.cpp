// replay_command.cpp - `vtalarm-sim replay --points FILE.rcm --track TRACK
// [--datum world|tokyo] [--screen 240x320|480x640] [--cleartype on|off]
// [--out DIR] [--events FILE|-] [--csv-encoding utf-8|cp932] [how to read
// the track: --start, --speed-kmh, --date, --trk, --from, --to]`: reads the track, replays it, prints the
// timeline of alerts and a one-line summary on standard output (standard
// error when the events go to standard output) and writes DIR/report.html. A progress bar is drawn on standard error when it is a
// terminal. A bad track or points file is reported with the file and the
// line, and exit code 2. Several tracks (or a folder of them) are a batch:
// see batch_replay.h. --summary FILE also writes the replay's figures as
// JSON (what a batch's index page shows).
#include <algorithm>
#include <csignal>
#include <future>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/batch_replay.h"
#include "cli/cli.h"
#include "cli/events_output.h"
#include "cli/track_arguments.h"
#include "files/progress.h"
#include "files/out_file.h"
#include "files/shown_text.h"
#include "replay/replay.h"
#include "track/track_time.h"

namespace sim {

namespace {

struct ReplayArguments {
  std::string points;
  std::vector<std::string> tracks;
  std::string track;
  std::string summary;
  unsigned jobs = 0;
  std::string datum;
  std::string screen = "240x320";
  std::string clearType = "off";
  std::string screenshotThread = "on";
  std::string out = "out/replay";
  std::string events;
  std::string tiles;
  std::string csvEncoding = "utf-8";
  TrackArguments reading;  // how to read the track
};

// volatile sig_atomic_t is the kind of object a signal handler may portably write while the
// interrupted code reads it.
volatile std::sig_atomic_t g_interrupted = 0;

// The first Ctrl-C or SIGTERM stops the replay where it is; a second
// Ctrl-C ends the program at once.
extern "C" void onInterrupt(int) {
  g_interrupted = 1;
  // Restoring the default action here lets a second Ctrl-C work even when the replay has not yet
  // looked at the flag.
  std::signal(SIGINT, SIG_DFL);
}

// substr(11) drops the date and its separator from the clock text, leaving the time of day; it
// would throw on a text shorter than 11 characters. The alert's own text is appended outside the
// fixed buffer, so its length is not limited by it.
std::string alertLine(const ReplayAlert& a) {
  char head[64];
  std::snprintf(head, sizeof head, "%10.3f  %s  level %d  ", static_cast<double>(a.ms) / 1000.0,
                localClockText(a.localMs).substr(11).c_str(), a.level);
  return head + a.text;
}

// The process's peak resident memory so far in KiB (its image since it
// was started, not what it was started from), or 0 where it cannot be read.
long peakMemoryKb() {
  std::ifstream status("/proc/self/status");
  // The prefix is six characters long, so atol starts right after it, skips the blanks and stops
  // at the unit. When the file cannot be opened the loop body does not run and the result is 0.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The figures of one replay, for a batch's index page; "" once written,
// else "FILE: writing failed: REASON".
std::string writeSummary(const std::string& file, const ReplayResult& result) {
  // Counts distinct points, not alerts; a negative index stands for no point and is left out.
  // Sorting must come first because unique only drops neighbouring duplicates: indices 4, 2, 4
  // become 2, 4, giving 3 alerts but 2 points reached.
  std::vector<int> reached;
  for (const ReplayAlert& a : result.alerts)
    if (a.pointIndex >= 0) reached.push_back(a.pointIndex);
  std::sort(reached.begin(), reached.end());
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  Json summary = {{"alerts", result.alerts.size()},
                  {"pointsReached", reached.size()},
                  {"deviceMs", result.deviceMs},
                  {"wallSeconds", result.wallSeconds},
                  {"status", result.status},
                  {"problem", result.problem},
                  {"report", pathText(result.report)},
                  {"peakMemoryKb", peakMemoryKb()}};
  std::string failed = writeWholeFile(std::filesystem::u8path(file), summary.dump(2) + "\n");
  // An empty string from the writer means success and is passed on as it is, so the caller can
  // test the result with empty().
  return failed.empty() ? failed : shownText(file) + ": writing failed: " + failed;
}

// A batch of the replay's options, every drive getting them (the window
// --from/--to too, unless the drives have their own).
BatchReplay batchOf(const ReplayArguments& a, bool window) {
  BatchReplay b;
  b.outDir = std::filesystem::u8path(a.out);
  b.jobs = a.jobs;
  b.points = std::filesystem::u8path(a.points);
  b.screenshotThreads = a.screenshotThread == "on";
  b.passOn = {"--points", a.points, "--screen", a.screen, "--cleartype", a.clearType};
  if (!a.datum.empty()) b.passOn.insert(b.passOn.end(), {"--datum", a.datum});
  if (!a.tiles.empty()) b.passOn.insert(b.passOn.end(), {"--tiles", a.tiles});
  if (a.csvEncoding != "utf-8") b.passOn.insert(b.passOn.end(), {"--csv-encoding", a.csvEncoding});
  std::vector<std::string> read = trackArgumentsPassedOn(a.reading, window);
  b.passOn.insert(b.passOn.end(), read.begin(), read.end());
  return b;
}

// A log longer than a drive: replayed as a batch of its drives, split at
// its gaps of an hour or more and at local midnight, each with its window.
int replayLongLog(const ReplayArguments& args, TrackReadOptions read, CliStreams io) {
  if (!args.events.empty()) {
    io.err << "vtalarm-sim: --events is for one drive; " << args.track
           << " is a log of many, replayed as a batch that keeps each drive's output in its folder\n";
    return EXIT_BAD_INPUT;
  }
  read.drivesOnly = true;
  Track log;
  try {
    log = readTrackFile(std::filesystem::u8path(args.track), read);
  } catch (const TrackError& e) {
    io.err << "vtalarm-sim: " << shownLines(e.what()) << '\n';
    return EXIT_BAD_INPUT;
  }
  BatchReplay b = batchOf(args, false);
  std::filesystem::path track = std::filesystem::u8path(args.track);
  std::string stem = pathText(track.stem());
  for (const LogDrive& d : log.drives) {
    std::string from = isoLocalText(d.firstLocalMs), to = isoLocalText(d.lastLocalMs + 999);
    std::string name = stem + "-" + from.substr(0, 10) + "-" + from.substr(11, 2) + from.substr(14, 2);
    b.parts.push_back({track, name, {"--from", from, "--to", to}});
  }
  io.out << "replay: " << shownPath(track) << " is a log of " << log.drives.size()
         << " drives (split at gaps of an hour or more and at midnight), replayed as a batch into "
         << shownPath(b.outDir) << "\n";
  return runBatchReplay(b, io);
}

int replayCommand(const ReplayArguments& args, CliStreams io) {
  std::vector<NamedFile> outputs = streamOutputs(io, args.events);
  if (!args.summary.empty()) outputs.push_back({"--summary", std::filesystem::u8path(args.summary)});
  for (const std::string& name : replayFileNames())
    outputs.push_back({"--out", std::filesystem::u8path(args.out) / name});
  if (outputIsAnInput(io, {{"--points", std::filesystem::u8path(args.points)}, {"--track", std::filesystem::u8path(args.track)}},
                      outputs))
    return EXIT_BAD_INPUT;
  // The points file is checked while the track is read; what is wrong
  // with the track is still told first.
  std::future<PointsFileCheck> pointsCheck =
      startPointsCheck(std::filesystem::u8path(args.points), args.screenshotThread == "on");
  Track track;
  TrackReadOptions read;
  try {
    read = trackReadOptions(args.reading, REPLAY_TRACK_OPTIONS);
    track = readTrackFile(std::filesystem::u8path(args.track), read);
  } catch (const TrackTooLongError& e) {
    if (read.fromLocalMs || read.toLocalMs) {
      io.err << "vtalarm-sim: " << shownLines(e.what()) << '\n';
      return EXIT_BAD_INPUT;
    }
    pointsCheck = {};  // a check on its thread ends first; one not begun is dropped
    return replayLongLog(args, read, io);
  } catch (const TrackError& e) {
    io.err << "vtalarm-sim: " << shownLines(e.what()) << '\n';
    return EXIT_BAD_INPUT;
  }
  if (!args.reading.start.empty()) {
    try {
      startTrackAt(track, args.reading.start);
    } catch (const TrackError& e) {
      io.err << "vtalarm-sim: " << e.what() << '\n';
      return EXIT_BAD_INPUT;
    }
  }
  ReplayOptions options;
  options.points = std::filesystem::u8path(args.points);
  if (!args.datum.empty()) options.datum = args.datum == "world" ? ReplayDatum::World : ReplayDatum::Tokyo;
  options.screenWidth = args.screen == "480x640" ? 480 : 240;
  options.screenHeight = args.screen == "480x640" ? 640 : 320;
  options.clearType = args.clearType == "on";
  options.screenshotThread = args.screenshotThread == "on";
  options.outDir = std::filesystem::u8path(args.out);
  options.tiles = args.tiles;
  options.csvCp932 = args.csvEncoding == "cp932";
  // Only the program's own streams: a caller that passes its own (a test)
  // keeps its own signal handling.
  bool ownStreams = &io.err == &std::cerr;
  if (ownStreams) {
    g_interrupted = 0;
    options.interrupted = &g_interrupted;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
  }
  if (&io.err == &std::cerr && stderrIsTerminal()) options.progress = &io.err;
  EventsOutput events;
  if (!openEventsOutput(args.events, io, events)) return EXIT_BAD_INPUT;
  options.events = events.events;
  std::ostream& shown = *events.shown;
  ReplayResult result;
  try {
    result = runReplay(track, options, std::move(pointsCheck));
  } catch (const ReplayInputError& e) {
    io.err << "vtalarm-sim: " << shownLines(e.what()) << '\n';
    return EXIT_BAD_INPUT;
  }
  for (const std::string& w : result.warnings) io.err << "vtalarm-sim: warning: " << shownLines(w) << '\n';
  std::string summaryProblem = args.summary.empty() ? "" : writeSummary(args.summary, result);
  shown << (result.alerts.empty() ? "no alerts\n" : "alerts\n");
  for (const ReplayAlert& a : result.alerts) shown << alertLine(a) << '\n';
  char summary[200];
  std::snprintf(summary, sizeof summary, "replay: %zu %s, track datum %s, %s device time in %.2f s wall time (%.0fx), report ",
                result.alerts.size(), result.alerts.size() == 1 ? "alert" : "alerts",
                result.datum == ReplayDatum::World ? "world (WGS84)" : "Tokyo",
                durationText(result.deviceMs).c_str(), result.wallSeconds,
                result.wallSeconds > 0 ? static_cast<double>(result.deviceMs) / 1000.0 / result.wallSeconds : 0.0);
  shown << summary << (result.report.empty() ? std::string("not written") : shownPath(result.report)) << '\n';
  for (const std::string& line : trackNotes(track)) shown << "replay: " << line << '\n';
  if (ownStreams) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
  }
  int code = closeEventsOutput(events, io);
  for (const std::string& p : result.unwritten) io.err << "vtalarm-sim: " << p << '\n';
  if (!result.unwritten.empty()) code = EXIT_RUN_PROBLEM;
  if (!summaryProblem.empty()) {
    io.err << "vtalarm-sim: --summary " << summaryProblem << '\n';
    code = EXIT_RUN_PROBLEM;
  }
  if (result.interrupted) {
    io.err << "vtalarm-sim: the replay was " << result.problem << "; report.html, alerts.csv and alerts.gpx were not "
           << "written" << (result.note.empty() ? std::string() : ", see " + shownPath(result.note)) << '\n';
    return EXIT_RUN_PROBLEM;
  }
  if (result.report.empty() && options.report) {
    io.err << "vtalarm-sim: " << shownPath(options.outDir / "report.html") << ": not written"
           << (result.reportProblem.empty() ? "" : ": " + result.reportProblem) << '\n';
    code = EXIT_RUN_PROBLEM;
  }
  if (result.status != 0) {
    io.err << "vtalarm-sim: " << shownLines(result.problem) << '\n';
    code = EXIT_RUN_PROBLEM;
  }
  return code;
}

}  // namespace

void addReplayCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto args = std::make_shared<ReplayArguments>();
  CLI::App* cmd = app.add_subcommand("replay", "replay a recorded drive past the points of a custom information file");
  cmd->add_option("--points", args->points, "the custom information file (.rcm)")->required()->type_name("FILE.rcm");
  cmd->add_option("--track", args->tracks,
                  "the track: GPX, CSV lines \"time,lon,lat\" (or the columns a header line names), NMEA 0183, "
                  "KML/KMZ, TCX or FIT, each also gzip-compressed, told from the content; given "
                  "again, or a folder of tracks: a batch, one report a drive in DIR/NAME/ and DIR/index.html")
      ->required()
      ->type_name("TRACK");
  cmd->add_option("--jobs", args->jobs, "a batch's drives replayed at a time (default: one a core)")->type_name("N");
  cmd->add_option("--summary", args->summary, "also write the replay's figures as JSON to FILE")->type_name("FILE");
  cmd->add_option("--datum", args->datum, "the track's datum (default: world, WGS84 as receivers record it, GPX and CSV alike)")
      ->check(CLI::IsMember({"world", "tokyo"}));
  cmd->add_option("--screen", args->screen, "the device's screen")->check(CLI::IsMember({"240x320", "480x640"}));
  cmd->add_option("--cleartype", args->clearType, "the device's ClearType key")->check(CLI::IsMember({"on", "off"}));
  cmd->add_option("--screenshot-thread", args->screenshotThread,
                  "write the screenshots, replay.json and the report's parts, and remove an earlier replay's files, on "
                  "threads of their own (a batch turns it off for its drives while they fill the cores between them)")
      ->check(CLI::IsMember({"on", "off"}));
  cmd->add_option("--out", args->out, "the folder for the report, the screenshots and the device's files")
      ->type_name("DIR");
  cmd->add_option("--events", args->events, "also write every event as JSON Lines to FILE, or - for standard output")
      ->type_name("FILE|-");
  addTrackArguments(*cmd, args->reading, "replay");
  cmd->add_option("--tiles", args->tiles,
                  "map tiles under the report's plot, from this server ({z}, {x}, {y} in the URL), loaded when the "
                  "page is viewed (it then learns where the drive went; default: none, the plain plot)")
      ->type_name("URL_TEMPLATE");
  cmd->add_option("--csv-encoding", args->csvEncoding,
                  "alerts.csv's encoding: utf-8 (with a byte order mark, which spreadsheet programs read as UTF-8) or "
                  "cp932 (code page 932, for spreadsheet programs that read nothing else)")
      ->check(CLI::IsMember({"utf-8", "cp932"}));
  cmd->callback([args, streams, &action] {
    action = [args, streams] {
      std::error_code ec;
      bool batch = args->tracks.size() > 1 || std::filesystem::is_directory(std::filesystem::u8path(args->tracks[0]), ec);
      if (!batch) {
        args->track = args->tracks[0];
        return replayCommand(*args, streams);
      }
      if (args->events == "-" || !args->events.empty()) {
        streams.err << "vtalarm-sim: --events is for one track; a batch keeps each drive's output in its folder\n";
        return EXIT_BAD_INPUT;
      }
      BatchReplay b = batchOf(*args, true);
      b.tracks = args->tracks;
      return runBatchReplay(b, streams);
    };
  });
}

}  // namespace sim
