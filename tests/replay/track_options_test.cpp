// track_options_test.cpp - the options that say how to read a track mean the
// same to each player: a route, a track without times and a KML line string
// driven at a chosen speed give the same alerts replayed, loaded by `serve
// --track` and driven by a scenario's drive step; without the speed each
// refuses the file, naming it and the option to give as it is written there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cli/cli.h"
#include "cli_run.h"
#include "device_fixture.h"
#include "points/points_datum.h"
#include "replay/replay.h"
#include "run/rcm_writer.h"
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
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.err.find("drive.json: timeline[0].drive.track: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(track), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("give \"speedKmh\": N to drive it at N km/h"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, TrackOptionsTest, ::testing::ValuesIn(WAYS), [](const auto& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
});

}  // namespace
