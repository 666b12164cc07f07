// point_ladders_test.cpp - a point's ladder along a drive as the report
// tells it: every step the drive entered and where it fired, the last step
// missed because the tool was busy in a box at that moment (flagged with
// that reason), and alerts that sounded while the host's bottom bar was
// missing, so that no banner was shown (flagged as passed without one).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "replay/replay.h"
#include "report/point_ladders.h"
#include "points/rcm_writer.h"

namespace {

using sim::Json;

constexpr int32_t POINT_LON = 503100000, POINT_LAT = 128450000;  // Tokyo datum, 35.68° N
constexpr const char* KEY_OPTION_FAILED = "キーオプション有効に失敗しました";

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A drive due east at 10 m/s past a plain point, from `fromMetres` west of
// it to 300 m east; the track starts at 5 s of device time.
class LadderDrive : public ::testing::Test {
 protected:
  sim::ReplayResult drive(double fromMetres, std::function<void(Json&)> adjust) {
    double mLon = sim::metresPerArcMsLon(POINT_LAT);
    std::ostringstream csv;
    csv << "time,lon,lat\n";
    for (int s = 0; s * 10 <= fromMetres + 300; ++s)
      csv << s << "," << std::lround(POINT_LON + (s * 10 - fromMetres) / mLon) << "," << POINT_LAT << "\n";
    std::ofstream(dir.path() / "drive.csv") << csv.str();
    sim::RcmRecord point;
    point.name = "交差点";
    point.lon = POINT_LON, point.lat = POINT_LAT;
    std::ofstream(dir.path() / "points.rcm", std::ios::binary) << sim::rcmFileBytes({point});
    options.points = dir.path() / "points.rcm";
    options.outDir = dir.path() / "out";
    options.datum = sim::ReplayDatum::Tokyo;
    options.screenshots = false;
    options.adjustScenario = std::move(adjust);
    track = sim::readTrackFile(dir.path() / "drive.csv");
    return sim::runReplay(track, options);
  }
  testsupport::TempDir dir;
  sim::ReplayOptions options;
  sim::Track track;
};

}  // namespace

TEST_F(LadderDrive, theLastStepMissedWhileTheToolIsBusyInABoxIsFlaggedWithThatReason) {
  // From 1.3 km out the 1 km and 500 m steps fire. At 100 s the host's
  // bottom bar goes for two seconds, so the tool takes its key hook out;
  // putting it back fails, and the tool's box about it stays open for a
  // minute, over the 100 m ring (entered at 120 s, left at 150 s).
  sim::ReplayResult r = drive(1300, [](Json& s) {
    s["timeline"].push_back({{"at", 100}, {"host", {{"bottomBar", false}}}});
    s["timeline"].push_back({{"at", 101}, {"fault", {{"call", "SetWindowsHookExW"}, {"calls", {1}}}}});
    s["timeline"].push_back({{"at", 102}, {"host", {{"bottomBar", true}}}});
    s["answers"].push_back({{"match", KEY_OPTION_FAILED}, {"answer", "ok"}, {"after", 60}});
  });
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<std::string> texts;
  for (const sim::ReplayAlert& a : r.alerts) texts.push_back(a.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"1 km 交差点", "500m 交差点"}));
  // The track log's notice, the key option's failure for a minute, and the
  // question when the tool is closed at the end.
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[1].text, KEY_OPTION_FAILED);
  EXPECT_EQ(r.boxes[1].toMs - r.boxes[1].fromMs, 60000u);

  std::vector<sim::PointLadder> ladders = sim::pointLadders(track, r.datum, r);
  ASSERT_EQ(ladders.size(), 1u);
  const sim::PointLadder& l = ladders[0];
  // The drive starts inside the 10 km and 5 km rings and enters the other three.
  EXPECT_EQ(l.stepsEntered, 3);
  EXPECT_EQ(l.stepsFired, 2);
  ASSERT_EQ(l.steps.size(), 5u);
  for (size_t s : {0u, 1u}) EXPECT_TRUE(l.steps[s].entries.empty()) << s;
  // Each fired a little inside its ring (east-west here, about the nominal
  // distance plus its margin): the read-outs move once a second.
  for (auto [s, ring] : {std::pair<size_t, double>{2, 1101}, {3, 551}}) {
    ASSERT_EQ(l.steps[s].entries.size(), 1u) << s;
    const sim::RingEntry& e = l.steps[s].entries[0];
    EXPECT_NEAR(e.enterMetres, ring, 1) << s;
    ASSERT_TRUE(e.firedMetres) << s;
    EXPECT_LT(*e.firedMetres, ring);
    EXPECT_GT(*e.firedMetres, ring - 25);
  }
  ASSERT_EQ(l.steps[4].entries.size(), 1u);
  const sim::RingEntry& missed = l.steps[4].entries[0];
  EXPECT_FALSE(missed.firedMs);
  EXPECT_NEAR(static_cast<double>(missed.enterMs), 120000, 100);
  EXPECT_NEAR(static_cast<double>(missed.exitMs), 150000, 100);
  EXPECT_TRUE(l.withoutLastStep);
  EXPECT_NE(l.lastStepReason.find("busy in a box (\"" + std::string(KEY_OPTION_FAILED)), std::string::npos)
      << l.lastStepReason;
  EXPECT_FALSE(l.withoutAlert);
  // The report's table says so.
  std::string report = readText(options.outDir / "report.html");
  size_t row = report.find("<tr class=\"point flagged\" id=\"point-1\">");
  ASSERT_NE(row, std::string::npos);
  std::string rowText = report.substr(row, report.find("</tr>", row) - row);
  EXPECT_NE(rowText.find("passed without its last step</span>: the tool was busy in a box"), std::string::npos) << rowText;
  EXPECT_NE(rowText.find("2 of 3 fired"), std::string::npos) << rowText;
}

TEST_F(LadderDrive, alertsWithoutABannerLeaveThePointPassedWithoutAnAlert) {
  // From 800 m out (inside the 1 km ring) with the host's bottom bar gone
  // from the first second: the 500 m and 100 m steps fire and sound, but
  // the tool paints no banner.
  sim::ReplayResult r = drive(800, [](Json& s) { s["timeline"].push_back({{"at", 5}, {"host", {{"bottomBar", false}}}}); });
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_EQ(r.alerts.size(), 2u);
  for (const sim::ReplayAlert& a : r.alerts) EXPECT_FALSE(a.bannerPainted) << a.text;
  std::vector<sim::PointLadder> ladders = sim::pointLadders(track, r.datum, r);
  ASSERT_EQ(ladders.size(), 1u);
  EXPECT_EQ(ladders[0].stepsEntered, 2);
  EXPECT_EQ(ladders[0].stepsFired, 2);
  EXPECT_FALSE(ladders[0].withoutLastStep);
  EXPECT_TRUE(ladders[0].withoutAlert);
  EXPECT_NE(ladders[0].alertReason.find("bottom bar was missing"), std::string::npos) << ladders[0].alertReason;
  // With the bar there, the same drive's banners are painted.
  sim::ReplayResult shown = drive(800, nullptr);
  ASSERT_EQ(shown.alerts.size(), 2u);
  for (const sim::ReplayAlert& a : shown.alerts) EXPECT_TRUE(a.bannerPainted) << a.text;
  EXPECT_FALSE(sim::pointLadders(track, shown.datum, shown)[0].withoutAlert);
}
