// serve_command.cpp - `vtalarm-sim serve SCENARIO`, `vtalarm-sim serve
// --points FILE.rcm --track TRACK` or `vtalarm-sim serve --points FILE.rcm
// --gpsd [HOST:PORT] [--track-out FILE.gpx]`, with [--speed 1|2|5|10|60|max]
// [--paused] [--port N] [--out DIR] (and a replay's --datum, --screen and
// the options that say how to read its track, as `replay` takes them):
// runs the scenario, the replay's scenario of the drive, or a live drive
// that a receiver moves through gpsd, paced to the wall clock, and serves
// the device live on the loopback address. The address with its session
// token goes to standard output; Ctrl-C ends it.
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/cli.h"
#include "cli/track_arguments.h"
#include "files/out_folder.h"
#include "gps/gpsd_drive.h"
#include "track/track_time.h"
#include "replay/replay.h"
#include "scenario/scenario.h"
#include "serve/served_replay.h"
#include "serve/server.h"
#include "serve/session.h"

namespace sim {

namespace {

// Checks the arguments for one of three sources (a scenario file, a recorded track or a live
// receiver), turns that source into a scenario and its JSON, and runs a session on them until the
// server returns. addServeCommand binds the options to a shared ServeArguments, and its callback
// only stores an action that calls serveCommand later. Each check that fails before the session
// starts ends serveCommand with EXIT_BAD_INPUT. A live drive feeds the session through a callback,
// so it starts after the session and stops before it.
struct ServeArguments {
  std::string scenario;
  std::string points;
  std::string track;
  std::string datum;
  std::string screen = "240x320";
  std::string speed = "1";
  bool paused = false;
  int port = SERVE_DEFAULT_PORT;
  bool portGiven = false;
  std::string out;
  bool gpsd = false;        // --gpsd given...
  std::string gpsdAddress;  // ...with this address, or "" for the default
  std::string trackOut;
  TrackArguments reading;  // how to read the track
};

// The device's local clock now, in whole seconds.
int64_t localNowMs() {
  int64_t utc = static_cast<int64_t>(systemClockMs());
  return (utc + DEVICE_ZONE_OFFSET_MS) / 1000 * 1000;
}

// Gives 0 for "max" and -1 for text that names no speed. The match is on exact text, so "5" gives
// 5 while "05" and "5.0" give -1. A zero in SERVE_SPEEDS is skipped, which keeps "0" from passing
// as another spelling of max.
int speedOf(const std::string& text) {
  if (text == "max") return 0;
  for (int s : SERVE_SPEEDS)
    if (s && text == std::to_string(s)) return s;
  return -1;
}

int serveCommand(const ServeArguments& args, CliStreams io) {
  int speed = speedOf(args.speed);
  if (speed < 0) {
    io.err << "vtalarm-sim serve: --speed " << args.speed << ": expected 1, 2, 5, 10, 60 or max\n";
    return EXIT_BAD_INPUT;
  }
  bool replay = !args.points.empty() || !args.track.empty() || args.gpsd;
  // The first test refuses a scenario file together with replay options, and also neither of them.
  // The second wants --points with exactly one of --track and --gpsd: with both, the two sides are
  // false == false, and with neither, true == true, so either case is refused.
  if (replay == !args.scenario.empty() || (replay && (args.points.empty() || args.track.empty() == !args.gpsd))) {
    io.err << "vtalarm-sim serve: give a scenario file, --points and --track for a replay, or --points and --gpsd "
              "for a live drive\n";
    return EXIT_BAD_INPUT;
  }
  // Covers a scenario file as well as a live drive, since neither has a track to read. The window
  // is asked for so that --from and --to are caught too; given[0] is the name of the first option
  // found, its value being given[1].
  if (args.track.empty()) {
    std::vector<std::string> given = trackArgumentsPassedOn(args.reading, true);
    if (!given.empty()) {
      io.err << "vtalarm-sim serve: " << given[0] << " says how to read a replay's track: it needs --track\n";
      return EXIT_BAD_INPUT;
    }
  }
  if (!args.trackOut.empty() && !args.gpsd) {
    io.err << "vtalarm-sim serve: --track-out writes a live drive's track: it needs --gpsd\n";
    return EXIT_BAD_INPUT;
  }
  GpsdAddress gpsdAddress;
  if (args.gpsd) {
    std::string problem;
    std::optional<GpsdAddress> a = parseGpsdAddress(args.gpsdAddress, &problem);
    if (!a) {
      io.err << "vtalarm-sim serve: --gpsd " << args.gpsdAddress << ": " << problem << '\n';
      return EXIT_BAD_INPUT;
    }
    gpsdAddress = *a;
  }
  Json source;
  Scenario scenario;
  // Set only for a recorded track; a scenario file and a live drive leave it empty, and the
  // session is then told no drive end.
  std::optional<uint64_t> driveEndMs;
  std::vector<std::string> notes;  // how the track was read
  try {
    if (args.gpsd) {
      ReplayOptions options;
      options.points = std::filesystem::u8path(args.points);
      // Without --datum the default of ReplayOptions stays. The option's own check lets only
      // "world" and "tokyo" through, so whatever is not "world" here is "tokyo".
      if (!args.datum.empty()) options.datum = args.datum == "world" ? ReplayDatum::World : ReplayDatum::Tokyo;
      options.screenWidth = args.screen == "480x640" ? 480 : 240;
      options.screenHeight = args.screen == "480x640" ? 640 : 320;
      std::string name = "gpsd " + gpsdAddress.text();
      // The current local time goes into the scenario, as a live drive has no recorded times to
      // take a start from.
      ServedSource served = servedScenario(liveDriveScenario(options, localNowMs(), name), options, name);
      source = std::move(served.source);
      scenario = std::move(served.scenario);
    } else if (replay) {
      ReplayOptions options;
      options.points = std::filesystem::u8path(args.points);
      if (!args.datum.empty()) options.datum = args.datum == "world" ? ReplayDatum::World : ReplayDatum::Tokyo;
      options.screenWidth = args.screen == "480x640" ? 480 : 240;
      options.screenHeight = args.screen == "480x640" ? 640 : 320;
      // The start is passed beside the reading options because trackReadOptions leaves it out.
      ServedTrack served = servedTrack(std::filesystem::u8path(args.track),
                                       trackReadOptions(args.reading, SERVE_TRACK_OPTIONS), args.reading.start, options);
      notes = std::move(served.notes);
      driveEndMs = served.driveEndMs;
      source = std::move(served.served.source);
      scenario = std::move(served.served.scenario);
    } else {
      scenario = loadScenario(args.scenario);
      // The loader has checked the file; its JSON is what a saved session
      // starts from.
      std::ifstream in(args.scenario, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      source = Json::parse(text.str());
    }
  } catch (const ScenarioError& e) {
    for (const std::string& p : e.problems) io.err << p << '\n';
    return EXIT_BAD_INPUT;
  } catch (const TrackError& e) {
    io.err << "vtalarm-sim: " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  } catch (const ReplayInputError& e) {
    io.err << "vtalarm-sim: " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  } catch (const std::exception& e) {
    io.err << "vtalarm-sim: " << (replay ? args.track : args.scenario) << ": " << e.what() << '\n';
    return EXIT_BAD_INPUT;
  }
  // A live drive: gpsd must answer before anything starts, and the track
  // is created only then.
  std::unique_ptr<GpsdConnection> connection;
  std::unique_ptr<GpxTrackOut> trackOut;
  if (args.gpsd) {
    // The connection is opened here but handed to the drive only after the session has started, so
    // a receiver that can't be reached ends the command with nothing to stop.
    connection = std::make_unique<GpsdConnection>();
    std::string problem = connection->open(gpsdAddress);
    if (!problem.empty()) {
      io.err << "vtalarm-sim serve: --gpsd: " << problem << " (is gpsd running? `gpsd -N /dev/ttyUSB0` starts it)\n";
      return EXIT_BAD_INPUT;
    }
    if (!args.trackOut.empty()) {
      try {
        trackOut = std::make_unique<GpxTrackOut>(std::filesystem::u8path(args.trackOut));
      } catch (const std::runtime_error& e) {
        io.err << "vtalarm-sim serve: --track-out " << e.what() << '\n';
        return EXIT_BAD_INPUT;
      }
    }
  }
  for (const std::string& line : notes) io.out << "serve: " << line << '\n';
  ServeSession session(source, scenario, speed, args.paused);
  if (driveEndMs) session.setDriveEnd(*driveEndMs);
  if (!args.out.empty()) {
    try {
      // Prepared before the session learns of the folder and before it starts, so a folder that
      // can't be used ends the command with no session running.
      prepareOutFolder(std::filesystem::u8path(args.out));
    } catch (const OutFolderError& e) {
      io.err << "vtalarm-sim: --out " << e.what() << '\n';
      return EXIT_BAD_INPUT;
    }
    session.setOutDir(std::filesystem::u8path(args.out));
  }
  ServeOptions options;
  options.port = args.port;
  // The port number alone can't tell a typed default from an absent option, and the two differ: a
  // port asked for must be free, while without one the first free port is looked for.
  options.portGiven = args.portGiven;
  options.out = &io.out;
  options.err = &io.err;
  session.start();
  std::unique_ptr<GpsdDrive> drive;
  if (connection) {
    GpsdDriveOptions d;
    d.address = gpsdAddress;
    // True only when tokyo was asked for; both "world" and no --datum give false.
    d.tokyoDatum = args.datum == "tokyo";
    // A plain pointer: trackOut keeps the ownership. It is declared before the drive and so
    // destroyed after it, and that order must stay.
    d.trackOut = trackOut.get();
    // Holds the session by reference, so the session must outlive the drive; it does, being
    // declared earlier.
    d.step = [&session](const std::string& kind, const Json& value, const Json& shown) {
      session.worldStep(kind, value, shown);
    };
    d.complain = [&io](const std::string& line) { io.err << line << std::endl; };
    // Ownership of the connection moves to the drive and the local pointer is null from here on,
    // which is why the code below tests the drive instead.
    drive = std::make_unique<GpsdDrive>(std::move(d), std::move(connection));
    drive->start();
  }
  int status = serveSession(session, options);
  // Stopped before the session, because the drive's step callback calls into it.
  if (drive) drive->stop();
  session.stop();
  // A taken port counts as bad input, like a wrong argument; a nonzero status other than that is a
  // run problem.
  return status == 0 ? EXIT_OK : status == SERVE_PORT_TAKEN ? EXIT_BAD_INPUT : EXIT_RUN_PROBLEM;
}

}  // namespace

// The options write into *args through references during parsing, after this function has
// returned. The callback's copy of the shared pointer keeps it alive until then, and the action's
// copy until the command has run. The action itself is held by reference, so the caller's variable
// must outlive the parsing.
void addServeCommand(CLI::App& app, CliStreams streams, CommandAction& action) {
  auto args = std::make_shared<ServeArguments>();
  CLI::App* serve = app.add_subcommand("serve", "run a scenario or a replay live, served as a page on the loopback address");
  serve->add_option("scenario", args->scenario, "the scenario file (JSON)");
  serve->add_option("--points", args->points, "a replay: the custom information file (.rcm)")->type_name("FILE");
  serve->add_option("--track", args->track,
                    "a replay: the recorded drive, in any format `replay` takes, read with the options below as "
                    "`replay` reads it")
      ->type_name("TRACK");
  CLI::Option* gpsd =
      serve->add_option("--gpsd", args->gpsdAddress, "a live drive: the receiver through gpsd (default localhost:2947)")
          ->expected(0, 1)
          ->type_name("[HOST:PORT]");
  serve->add_option("--track-out", args->trackOut, "a live drive: write the drive as received (GPX 1.1)")
      ->type_name("FILE.gpx");
  serve->add_option("--datum", args->datum, "a replay: the track's datum (a live drive: the host's)")->check(CLI::IsMember({"world", "tokyo"}));
  serve->add_option("--screen", args->screen, "a replay: the screen size")->check(CLI::IsMember({"240x320", "480x640"}));
  // Kept as text with no check here, since "max" is not a number; speedOf judges it when the
  // command runs.
  serve->add_option("--speed", args->speed, "device seconds per wall second: 1, 2, 5, 10, 60 or max")
      ->type_name("1|2|5|10|60|max");
  serve->add_flag("--paused", args->paused, "start paused");
  CLI::Option* port = serve->add_option("--port", args->port,
                                        "the port, which must be free (0: any free port; without it, the first free from 8080)")
                           ->check(CLI::Range(0, 65535));
  serve->add_option("--out", args->out, "the folder for screenshots and the device's files")->type_name("DIR");
  addTrackArguments(*serve, args->reading, "play", "a replay: ");
  serve->callback([args, streams, gpsd, port, &action] {
    // The address may be left out, so an empty string does not show whether --gpsd was given; the
    // option's count does.
    args->gpsd = gpsd->count() > 0;
    args->portGiven = port->count() > 0;
    action = [args, streams] { return serveCommand(*args, streams); };
  });
}

}  // namespace sim
