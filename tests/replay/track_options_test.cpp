// track_options_test.cpp - the options that say how to read a track mean the
// same to each player: a route, a track without times and a KML line string
// driven at a chosen speed give the same alerts replayed, loaded by `serve
// --track` and driven by a scenario's drive step; without the speed each
// refuses the file, naming it and the option to give as it is written there;
// serve gives replay's messages for bad options, word for word.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "points/points_datum.h"
#include "replay/replay.h"
#include "points/rcm_writer.h"
#include "run/run.h"
#include "serve/served_replay.h"
#include "track/track_options.h"

namespace {

constexpr int32_t LON = 503000000, LAT = 128000000;  // the point, Tokyo datum
constexpr double SPEED_KMH = 36;                      // 10 m a second
// A way due east through the point, a position every 10 m (one a second at
// the speed), 3 km either side.
constexpr int STEP_M = 10, HALF_M = 3000;

struct Way {
  const char* file;
  std::string (*text)(const std::vector<std::pair<double, double>>& lonLat);
};

std::string gpxRoute(const std::vector<std::pair<double, double>>& pts) {
  std::string s = "<gpx version=\"1.1\"><rte>\n";
  for (auto [lon, lat] : pts) s += "<rtept lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>\n";
  return s + "</rte></gpx>\n";
}
std::string gpxUntimed(const std::vector<std::pair<double, double>>& pts) {
  std::string s = "<gpx version=\"1.1\"><trk><trkseg>\n";
  for (auto [lon, lat] : pts) s += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>\n";
  return s + "</trkseg></trk></gpx>\n";
}
std::string kmlLine(const std::vector<std::pair<double, double>>& pts) {
  std::string s = "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark>"
                  "<LineString><coordinates>\n";
  for (auto [lon, lat] : pts) s += std::to_string(lon) + "," + std::to_string(lat) + ",0\n";
  return s + "</coordinates></LineString></Placemark></Document></kml>\n";
}

const Way WAYS[] = {{"route.gpx", gpxRoute}, {"untimed.gpx", gpxUntimed}, {"line.kml", kmlLine}};

class TrackOptionsTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    sim::RcmRecord point;
    point.name = "交差点";
    point.lon = LON;
    point.lat = LAT;
    std::ofstream(dir.path() / "one.rcm", std::ios::binary) << sim::rcmFileBytes({point});
    double perMetre = 1 / sim::metresPerArcMsLon(LAT);
    std::vector<std::pair<double, double>> pts;
    for (int m = -HALF_M; m <= HALF_M; m += STEP_M)
      pts.push_back({(LON + m * perMetre) / 3600000.0, LAT / 3600000.0});
    std::ofstream(dir.path() / GetParam().file, std::ios::binary) << GetParam().text(pts);
    options.points = dir.path() / "one.rcm";
    options.datum = sim::ReplayDatum::Tokyo;
  }
  std::filesystem::path file() const { return dir.path() / GetParam().file; }

  // The device seconds of the sounds a scenario plays.
  static std::vector<double> soundsOf(const std::vector<sim::Json>& events) {
    std::vector<double> t;
    for (const sim::Json& e : events)
      if (e["event"] == "sound") t.push_back(e["t"].get<double>());
    return t;
  }
  std::vector<double> play(const sim::Scenario& scenario, const char* out) {
    sim::RunOptions run;
    run.outDir = dir.path() / out;
    sim::RunResult r = sim::runScenario(scenario, run);
    EXPECT_EQ(r.status, 0) << r.problem;
    return soundsOf(r.events);
  }
  testsupport::TempDir dir;
  sim::ReplayOptions options;
};

TEST_P(TrackOptionsTest, aWayAtASpeedGivesTheSameAlertsToEveryPlayer) {
  std::string speed = "36";
  // `replay`, from its command line.
  std::filesystem::path events = dir.path() / "replay.jsonl";
  testsupport::CommandResult replay = testsupport::runCli({"replay", "--points", options.points.string(), "--track", file().string(), "--speed-kmh", speed,
                    "--datum", "tokyo", "--out", (dir.path() / "replay").string(), "--events", events.string()});
  ASSERT_EQ(replay.code, 0) << replay.err;
  EXPECT_NE(replay.out.find("driven at 36 km/h"), std::string::npos) << replay.out;
  std::vector<sim::Json> replayed;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) replayed.push_back(sim::Json::parse(line));
  std::vector<double> byReplay = soundsOf(replayed);
  ASSERT_GE(byReplay.size(), 3u);

  // `serve --track`'s drive, with the options as serve reads them.
  sim::TrackOptionTexts texts;
  texts.speedKmh = SPEED_KMH;
  sim::ServedTrack served = sim::servedTrack(file(), sim::trackReadOptions(texts, sim::SERVE_TRACK_OPTIONS), "", options);
  EXPECT_EQ(play(served.served.scenario, "served"), byReplay);
  ASSERT_FALSE(served.notes.empty());
  EXPECT_NE(served.notes[0].find("driven at 36 km/h"), std::string::npos) << served.notes[0];

  // A drive step along the file with "speedKmh", after the replay's set-up,
  // lighting the host's indicator for the drive as the replay does.
  sim::Track track = sim::readTrackFile(file(), sim::trackReadOptions(texts, sim::DRIVE_STEP_FIELDS));
  sim::Json scenario = sim::replayScenarioSetUp(track, options);
  double start = static_cast<double>(sim::replayTrackStartMs(track)) / 1000;
  scenario["timeline"].push_back({{"at", start}, {"host", {{"indicator", true}}}});
  scenario["timeline"].push_back({{"at", start}, {"drive", {{"track", GetParam().file}, {"speedKmh", SPEED_KMH}}}});
  scenario["timeline"].push_back(
      {{"at", start + static_cast<double>(track.durationMs()) / 1000}, {"host", {{"indicator", false}}}});
  std::vector<double> byStep = play(sim::servedScenario(scenario, options, "drive.json").scenario, "step");
  // The step shows each point from its time on, the replay moves between
  // them: the same alerts, each within a tick.
  ASSERT_EQ(byStep.size(), byReplay.size());
  for (size_t i = 0; i < byStep.size(); ++i) EXPECT_NEAR(byStep[i], byReplay[i], 1.0) << "alert " << i;
}

TEST_P(TrackOptionsTest, withoutASpeedEachPlayerNamesTheFileAndTheOptionToGive) {
  std::string points = options.points.string(), track = file().string();
  std::string name = std::string(GetParam().file);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"replay", "--points", points, "--track", track, "--out", (dir.path() / "r").string()},
        std::vector<std::string>{"serve", "--points", points, "--track", track, "--port", "0"}}) {
    testsupport::CommandResult r = testsupport::runCli(args);
    EXPECT_EQ(r.code, sim::EXIT_BAD_INPUT) << args[0];
    EXPECT_NE(r.err.find(track), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("give --speed-kmh N to drive it at N km/h"), std::string::npos) << args[0] << ": " << r.err;
  }
  sim::Json scenario = {{"host", {{"running", true}}},
                        {"timeline", {{{"at", 1}, {"drive", {{"track", name}}}}}},
                        {"end", 5}};
  std::ofstream(dir.path() / "drive.json") << scenario.dump(2);
  testsupport::CommandResult run = testsupport::runCli({"run", (dir.path() / "drive.json").string(), "--out", (dir.path() / "run").string()});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("drive.json: timeline[0].drive.track: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(track), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("give \"speedKmh\": N to drive it at N km/h"), std::string::npos) << run.err;
}

// `serve --track` takes replay's options and gives replay's messages for
// them, word for word; a track with times of its own is never driven at a
// speed, be it CSV or a GPX track of points within one second.
TEST(ServeTrackOptions, badOptionsGetReplaysMessages) {
  testsupport::TempDir dir;
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
    return (dir.path() / name).string();
  };
  std::string points = write("one.rcm", sim::rcmFileBytes({}));
  std::string csv = write("timed.csv", "0,139.7,35.6\n10,139.7,35.601\n");
  std::string gpx = write("timed.gpx", "<gpx><trk><trkseg><trkpt lat=\"35.6\" lon=\"139.7\"><time>2009-12-18T01:00:00Z</time>"
                                       "</trkpt></trkseg></trk></gpx>\n");
  std::string route = write("route.gpx", "<gpx><rte><rtept lat=\"35.6\" lon=\"139.7\"/><rtept lat=\"35.61\" lon=\"139.7\"/>"
                                         "</rte></gpx>\n");
  struct Case {
    std::vector<std::string> args;  // after --points and --track
    std::string track, message;
  };
  const Case cases[] = {
      {{"--speed-kmh", "30"}, csv, csv + ": the track gives its own times; --speed-kmh is for routes and tracks without times"},
      {{"--speed-kmh", "30"}, gpx, gpx + ": the track gives its own times; --speed-kmh is for routes and tracks without times"},
      {{"--start", "2009-12-18T10:00"}, gpx, "--start: " + gpx + " gives its own date-times; --start is for tracks timed in seconds"},
      {{"--trk", "3"}, gpx, gpx + ": --trk 3: the file holds no such track; it holds 1 (2009-12-18 10:00:00 to 10:00:00, 1 points)"},
      {{"--speed-kmh", "30", "--date", "2009-1-1"}, route, "--date 2009-1-1: expected a date like 2009-12-18"},
      {{"--speed-kmh", "30", "--from", "soon"}, route, "--from soon: expected a date-time like 2024-05-01T09:00"},
      {{"--speed-kmh", "0"}, route, "--speed-kmh: Value 0 not in range 0.100000 to 2000.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.track);
    std::vector<std::string> replay = {"replay", "--points", points, "--track", c.track, "--out", (dir.path() / "r").string()};
    std::vector<std::string> serve = {"serve", "--points", points, "--track", c.track, "--port", "0"};
    replay.insert(replay.end(), c.args.begin(), c.args.end());
    serve.insert(serve.end(), c.args.begin(), c.args.end());
    testsupport::CommandResult byReplay = testsupport::runCli(replay), byServe = testsupport::runCli(serve);
    EXPECT_EQ(byReplay.code, sim::EXIT_BAD_INPUT);
    EXPECT_EQ(byServe.code, sim::EXIT_BAD_INPUT);
    EXPECT_NE(byServe.err.find(c.message), std::string::npos) << byServe.err;
    EXPECT_EQ(byServe.err, byReplay.err);
  }
  // Without a track to read they mean nothing.
  testsupport::CommandResult scenario = testsupport::runCli({"serve", "s.json", "--speed-kmh", "30"});
  EXPECT_EQ(scenario.code, sim::EXIT_BAD_INPUT);
  EXPECT_EQ(scenario.err, "vtalarm-sim serve: --speed-kmh says how to read a replay's track: it needs --track\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, TrackOptionsTest, ::testing::ValuesIn(WAYS), [](const auto& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
});

}  // namespace
