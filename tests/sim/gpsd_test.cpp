// gpsd_test.cpp - a live drive's pieces without a gpsd (tests/gps/check
// plays one through a real gpsd): the address, what a gpsd message says,
// the track written as it is received, and a session moved by the steps a
// receiver gives, whose saved scenario plays to the same events.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "serve_wait.h"
#include "gps/gpsd_client.h"
#include "gps/gpsd_drive.h"
#include "gps/gpx_track_out.h"
#include "replay/replay.h"
#include "run/run.h"
#include "serve/served_replay.h"
#include "serve/session.h"
#include "track/track_reader.h"

namespace {

TEST(GpsdAddressTest, AddressesAndTheirProblems) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    const char* port;
  };
  const Case cases[] = {
      {"", "localhost", "2947"},
      {"gps.local", "gps.local", "2947"},
      {"127.0.0.1:2948", "127.0.0.1", "2948"},
      {":3000", "localhost", "3000"},
      {"[::1]:2949", "::1", "2949"},
      {"[::1]", "::1", "2947"},
      {"host:", nullptr, nullptr},
      {"host:0", nullptr, nullptr},
      {"host:65536", nullptr, nullptr},
      {"host:http", nullptr, nullptr},
      {"::1:2947", nullptr, nullptr},
      {"[::1", nullptr, nullptr},
      {"a host:2947", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string problem;
    std::optional<sim::GpsdAddress> a = sim::parseGpsdAddress(c.text, &problem);
    if (!c.host) {
      EXPECT_FALSE(a) << c.text;
      EXPECT_FALSE(problem.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(a) << c.text << ": " << problem;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
  }
  EXPECT_EQ(sim::parseGpsdAddress("[::1]:2949", nullptr)->text(), "[::1]:2949");
}

TEST(GpsReportTest, OnlyPositionReportsCount) {
  using Kind = sim::GpsReport::Kind;
  struct Case {
    const char* message;
    std::optional<Kind> kind;
  };
  const Case cases[] = {
      {R"({"class":"TPV","mode":3,"lat":35.66,"lon":139.70,"time":"2027-01-15T08:00:00.000Z"})", Kind::Fix},
      {R"({"class":"TPV","mode":2,"lat":35.66,"lon":139.70})", Kind::Fix},
      {R"({"class":"TPV","mode":1})", Kind::NoFix},
      {R"({"class":"TPV","mode":3,"time":"2027-01-15T08:00:00.000Z"})", Kind::NoFix},  // no position in it
      {R"({"class":"TPV","mode":0})", std::nullopt},  // no mode seen yet
      {R"({"class":"DEVICE","path":"/dev/ttyUSB0","activated":0})", Kind::NoReceiver},
      {R"({"class":"DEVICE","path":"/dev/ttyUSB0","activated":"2027-01-15T08:00:00.000Z"})", std::nullopt},
      {R"({"class":"SKY","satellites":[]})", std::nullopt},
      {R"({"class":"TPV","mode":"3"})", std::nullopt},
      {"not json", std::nullopt},
      {"[1,2]", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<sim::GpsReport> r = sim::gpsReportOf(c.message);
    ASSERT_EQ(r.has_value(), c.kind.has_value()) << c.message;
    if (r) {
      EXPECT_EQ(r->kind, *c.kind) << c.message;
    }
  }
  sim::GpsReport fix = *sim::gpsReportOf(cases[0].message);
  EXPECT_DOUBLE_EQ(fix.lat, 35.66);
  EXPECT_DOUBLE_EQ(fix.lon, 139.70);
  EXPECT_EQ(fix.time, "2027-01-15T08:00:00.000Z");
}

TEST(GpsdDriveTest, FixesOutsideTheReadOutsAreNone) {
  EXPECT_EQ(sim::hostPositionOfFix(35.0, 139.0, false), std::make_pair(139 * 3600000, 35 * 3600000));
  EXPECT_FALSE(sim::hostPositionOfFix(48.85, 2.35, false));  // the read-outs show two or three digits of degrees
  EXPECT_FALSE(sim::hostPositionOfFix(-33.9, 151.2, false));
  // Shown in the Tokyo datum, a fix moves by a few hundred metres.
  auto tokyo = *sim::hostPositionOfFix(35.0, 139.0, true);
  EXPECT_NEAR(tokyo.first, 139 * 3600000, 20000);
  EXPECT_NEAR(tokyo.second, 35 * 3600000, 20000);
  EXPECT_GT(std::abs(tokyo.first - 139 * 3600000) + std::abs(tokyo.second - 35 * 3600000), 5000);
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GpxTrackOutTest, TrackIsWholeAfterEveryPointAndReadsBack) {
  testsupport::TempDir dir;
  std::filesystem::path file = dir.path() / "drive.gpx";
  const int64_t t0 = 1'800'000'000'000;
  {
    sim::GpxTrackOut out(file);
    ASSERT_TRUE(out.addPoint(35.6650, 139.6900, t0));
    // Cut short here, the file is a whole track already.
    sim::Track first = sim::readTrackFile(file);
    EXPECT_EQ(first.points.size(), 1u);
    ASSERT_TRUE(out.addPoint(35.6651, 139.6903, t0 + 1000));
    ASSERT_TRUE(out.addPoint(35.6652, 139.6906, t0 + 500));  // earlier: left out
    out.endSegment();
    out.endSegment();  // twice is once
    ASSERT_TRUE(out.addPoint(35.6660, 139.6950, t0 + 9000));
    ASSERT_TRUE(out.addPoint(35.6661, 139.6953, t0 + 10250));
  }
  sim::Track track = sim::readTrackFile(file);
  ASSERT_EQ(track.points.size(), 4u);
  EXPECT_EQ(track.segmentCount(), 2u);
  EXPECT_TRUE(track.startsSegment(2));
  EXPECT_EQ(track.durationMs(), 10250);
  EXPECT_EQ(track.points[3].lat, *sim::degreesArcMs("35.6661"));
  EXPECT_EQ(sim::isoUtcText(t0 + 250), "2027-01-15T08:00:00.250Z");

  // A file that exists is never written over.
  std::string before = readText(file);
  EXPECT_THROW(sim::GpxTrackOut again(file), std::runtime_error);
  EXPECT_EQ(readText(file), before);
}

using testsupport::waitFor;

// The steps a receiver gives drive the served host: the indicator lit with
// the first fix, the tool alerting as it comes near a point, the page shown
// the receiver; saved, the session plays with `run` to the same events,
// the `gps` events among them.
TEST(LiveDriveTest, ReceiverStepsDriveTheHostAndASavedSessionPlaysThemAgain) {
  testsupport::TempDir dir;
  sim::ReplayOptions options;
  options.points = std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "demo" / "demo.rcm";
  sim::ServedSource served = sim::servedScenario(sim::liveDriveScenario(options, 1'800'000'000'000, "gpsd test"),
                                                 options, "gpsd test");
  EXPECT_FALSE(served.source.contains("end"));
  std::filesystem::path savedFile;
  sim::Json log;
  {
    sim::ServeSession session(served.source, served.scenario, 60, false);
    session.setOutDir(dir.path());
    session.start();
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 5.0; }));
    auto shown = [](const char* status) { return sim::Json{{"gpsd", "localhost:2947"}, {"status", status}}; };
    session.worldStep("gps", {{"status", "connected"}, {"gpsd", "localhost:2947"}}, shown("connected"));
    // Towards the tower at 35.6586 N, 139.7454 E from 2 km south.
    const double step = 0.0025;
    for (int i = 0; i <= 8; ++i) {
      double lat = 35.6586 - 0.018 + i * step;
      sim::Json fix = shown("fix");
      fix["fix"] = {{"lat", lat}, {"lon", 139.7454}};
      auto at = *sim::hostPositionOfFix(lat, 139.7454, false);
      sim::Json position = {{"lon", at.first}, {"lat", at.second}};
      if (i == 0) {
        session.worldStep("gps", {{"status", "fix"}, {"gpsd", "localhost:2947"}}, fix);
        session.worldStep("host", {{"indicator", true}, {"position", position}}, fix);
      } else {
        session.worldStep("position", position, fix);
      }
      ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) {
        return s["host"]["lat"] == at.second && s["gps"]["fix"].contains("appliedMs");
      })) << i;
      double t = 0;
      ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) { return (t = s["t"].get<double>()) > 0; }));
      ASSERT_TRUE(waitFor(session, [&](const sim::Json& s) { return s["t"].get<double>() > t + 1.2; }));
    }
    session.worldStep("host", {{"indicator", false}}, shown("no fix"));
    session.worldStep("gps", {{"status", "no fix"}, {"gpsd", "localhost:2947"}}, shown("no fix"));
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) {
      return s["gps"]["status"] == "no fix" && s["host"]["indicator"] == false && s["host"]["driven"] == true;
    }));
    // The page cannot move the host a receiver drives, nor give its steps.
    EXPECT_NE(session.submit({{"kind", "host"}, {"value", {{"indicator", true}}}}), "");
    ASSERT_TRUE(waitFor(session, [](const sim::Json& s) { return s["t"].get<double>() > 20; }));
    savedFile = session.saveSession();
    log = session.eventLog();
    session.stop();
  }
  auto count = [](const std::vector<sim::Json>& events, const char* kind) {
    return std::count_if(events.begin(), events.end(), [&](const sim::Json& e) { return e["event"] == kind; });
  };
  std::vector<sim::Json> served_events(log.begin(), log.end());
  EXPECT_EQ(count(served_events, "gps"), 3);
  EXPECT_GE(count(served_events, "sound"), 2);  // the tower's 1 km and 500 m at least
  sim::Json saved = sim::Json::parse(readText(savedFile));
  sim::RunOptions run;
  run.outDir = dir.path() / "played";
  sim::RunResult played = sim::runScenario(sim::loadScenario(savedFile), run);
  double end = saved["end"].get<double>();
  std::vector<sim::Json> before, after;
  for (const sim::Json& e : served_events)
    if (e["t"].get<double>() < end && e["event"] != "screenshot") before.push_back(e);
  for (const sim::Json& e : played.events)
    if (e["t"].get<double>() < end && e["event"] != "screenshot") after.push_back(e);
  EXPECT_EQ(after, before);
}

}  // namespace
