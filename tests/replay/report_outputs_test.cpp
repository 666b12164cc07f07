// report_outputs_test.cpp - what a replay leaves beside its report: the
// alerts as CSV and GPX (true distances, WGS84 positions), the points'
// closest approaches and the rings a drive starts inside, map tiles only
// when asked for, and an interrupted replay's note in place of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "files/csv.h"
#include "points/waypoints.h"
#include "replay/replay.h"
#include "replay/replay_demo.h"
#include "report/alert_files.h"
#include "report/report_html.h"
#include "report/report_points.h"
#include "wtext.h"

namespace {

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoReplay : public ::testing::Test {
 protected:
  DemoReplay() {
    std::filesystem::path source(VTA_SOURCE_DIR);
    track = sim::readTrackFile(source / sim::DEMO_GPX_FILE);
    options.points = source / sim::DEMO_RCM_FILE;
    options.outDir = dir.path() / "out";
    options.screenshots = false;
  }
  testsupport::TempDir dir;
  sim::Track track;
  sim::ReplayOptions options;
};

}  // namespace

TEST_F(DemoReplay, alertsAreWrittenAsCsvAndGpxBesideTheReport) {
  sim::ReplayResult r = sim::runReplay(track, options);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_FALSE(r.alerts.empty());
  std::istringstream csv(readText(options.outDir / sim::ALERTS_CSV_FILE));
  std::string line;
  std::getline(csv, line);
  // A byte order mark first: spreadsheet programs take the file for UTF-8.
  EXPECT_EQ(line, std::string(sim::UTF8_BOM) + sim::ALERTS_CSV_HEADER);
  size_t n = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(n, r.alerts.size());
    const sim::ReplayAlert& a = r.alerts[n++];
    std::vector<std::string> f = sim::splitCsvLine(line);
    ASSERT_EQ(f.size(), 12u) << line;
    EXPECT_EQ(f[4], a.text);
    EXPECT_EQ(std::stoi(f[3]), a.level);
    EXPECT_EQ(f[2], r.points[static_cast<size_t>(a.pointIndex)].name);
    // The true distance lies near the step's nominal distance: a "500m"
    // alert fires a little over 500 m out (the ladder's margin).
    double metres = std::stod(f[5]);
    EXPECT_NEAR(metres, *sim::alertMetres(a, r.points), 0.005);
    // The tool's own distance is the one its ladder compared: below the
    // step's threshold (500m fires below 5500).
    const sim::ReplayPoint& p = r.points[static_cast<size_t>(a.pointIndex)];
    EXPECT_EQ(std::stoi(f[6]), sim::toolDistance(a.lon, a.lat, p.lon, p.lat));
    if (a.text.rfind("500m ", 0) == 0) {
      EXPECT_LT(std::stoi(f[6]), 5500) << line;
    }
    // km/h through Tokyo; none past the track's last fix, where it stands.
    if (n < r.alerts.size()) {
      EXPECT_NEAR(std::stod(f[7]), 32, 3) << line;
    }
    if (a.text.rfind("500m ", 0) == 0) {
      EXPECT_TRUE(metres > 500 && metres < 600) << line;
    }
    // WGS84 degrees in central Tokyo (the Tokyo datum would be ~450 m off
    // to the north-west; the converted position agrees with the track).
    EXPECT_NEAR(std::stod(f[10]), 35.67, 0.03);
    EXPECT_NEAR(std::stod(f[11]), 139.74, 0.05);
  }
  EXPECT_EQ(n, r.alerts.size());
  // In code page 932 for older spreadsheet programs: the same lines, no
  // byte order mark, the names in the code page's bytes.
  std::ostringstream cp932;
  sim::writeAlertsCsv(cp932, track, r, true);
  std::string utf8 = readText(options.outDir / sim::ALERTS_CSV_FILE);
  EXPECT_EQ(wtext::utf8(wtext::decodeCp932(cp932.str())), utf8.substr(3));
  EXPECT_EQ(cp932.str().find(r.points[0].name), std::string::npos);
  std::string gpx = readText(options.outDir / sim::ALERTS_GPX_FILE);
  size_t wpts = 0;
  for (size_t at = gpx.find("<wpt "); at != std::string::npos; at = gpx.find("<wpt ", at + 1)) ++wpts;
  EXPECT_EQ(wpts, r.alerts.size());
  EXPECT_NE(gpx.find("<name>#1 " + sim::htmlEscape(r.alerts[0].text) + "</name>"), std::string::npos);
  EXPECT_NE(gpx.find("Z</time>"), std::string::npos);
  // The report is there and links the two files by their names alone.
  std::string report = readText(options.outDir / "report.html");
  EXPECT_NE(report.find("href=\"alerts.csv\""), std::string::npos);
  EXPECT_EQ(report.find(options.outDir.string()), std::string::npos);
}

TEST_F(DemoReplay, closestApproachesAndRingsTheDriveStartsInside) {
  sim::ReplayResult r = sim::runReplay(track, options);
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<sim::PointApproach> approaches = sim::pointApproaches(track, r.datum, r.points, r.alerts);
  ASSERT_EQ(approaches.size(), r.points.size());
  for (size_t i = 0; i < r.points.size(); ++i) {
    const sim::PointApproach& a = approaches[i];
    // No alert of a point fired nearer than the route ever came to it.
    for (const sim::ReplayAlert& al : r.alerts)
      if (al.pointIndex == static_cast<int>(i)) {
        EXPECT_GE(*sim::alertMetres(al, r.points) + 1.0, a.closestMetres);
      }
    // The drive starts in central Tokyo, inside every point's 10 km ring,
    // and so never hears a 10 km alert.
    EXPECT_EQ(a.widestInsideAtStart, 103000) << r.points[i].name;
    for (const sim::ReplayAlert& al : r.alerts) EXPECT_NE(al.text.rfind("10km ", 0), 0u) << al.text;
  }
  // The drive passes Tokyo Tower within a few tens of metres.
  EXPECT_LT(approaches[1].closestMetres, 50.0) << r.points[1].name;
  EXPECT_NE(readText(options.outDir / "report.html").find("starts inside its 10 km ring"), std::string::npos);
}

// The page's parts are made on threads where the replay may use them:
// the page is the same byte for byte as made in turn, with enough points
// (the demo's, again and again) for the points' work to be shared out.
TEST_F(DemoReplay, thePageIsTheSameMadeOnThreadsOrInTurn) {
  sim::ReplayResult r = sim::runReplay(track, options);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_FALSE(r.alerts.empty());
  size_t demoPoints = r.points.size();
  ASSERT_GT(demoPoints, 0u);
  while (r.points.size() < 50) r.points.push_back(r.points[r.points.size() % demoPoints]);
  r.firings.resize(r.points.size());
  options.screenshotThread = false;
  std::string inTurn = sim::replayReportHtml(track, options, r);
  options.screenshotThread = true;
  std::string apart = sim::replayReportHtml(track, options, r);
  EXPECT_NE(inTurn.find("id=\"closeup-50\""), std::string::npos);
  EXPECT_NE(inTurn.find("id=\"point-50\""), std::string::npos);
  EXPECT_TRUE(inTurn == apart) << "the pages differ first at byte "
                               << std::mismatch(inTurn.begin(), inTurn.end(), apart.begin(), apart.end()).first - inTurn.begin();
}

TEST_F(DemoReplay, mapTilesOnlyWhenAskedFor) {
  std::vector<sim::ReplayPoint> none;
  std::string plain = sim::routePlotSvg(track, sim::ReplayDatum::World, none, {});
  EXPECT_EQ(plain.find("<image"), std::string::npos);
  std::string tiled = sim::routePlotSvg(track, sim::ReplayDatum::World, none, {}, "https://tiles.example/{z}/{x}/{y}.png?a=1&b=2");
  size_t at = tiled.find("<image class=\"tile\" href=\"https://tiles.example/");
  ASSERT_NE(at, std::string::npos) << tiled.substr(0, 2000);
  EXPECT_NE(tiled.find("?a=1&amp;b=2"), std::string::npos);
  // Central Tokyo at a street zoom: tile x 14552 at zoom 14 is 139.74° E.
  EXPECT_NE(tiled.find("/14/14552/"), std::string::npos) << tiled.substr(at, 200);
}

TEST_F(DemoReplay, anInterruptedReplayLeavesANoteInsteadOfAReport) {
  volatile std::sig_atomic_t stop = 1;
  options.interrupted = &stop;
  sim::ReplayResult r = sim::runReplay(track, options);
  EXPECT_TRUE(r.interrupted);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.report.empty());
  EXPECT_FALSE(std::filesystem::exists(options.outDir / "report.html"));
  EXPECT_FALSE(std::filesystem::exists(options.outDir / sim::ALERTS_CSV_FILE));
  std::string note = readText(options.outDir / sim::REPLAY_INTERRUPTED_NOTE);
  EXPECT_NE(note.find("Missing: report.html, alerts.csv, alerts.gpx"), std::string::npos) << note;
  // A whole replay into the same folder clears the note away.
  options.interrupted = nullptr;
  EXPECT_EQ(sim::runReplay(track, options).status, 0);
  EXPECT_FALSE(std::filesystem::exists(options.outDir / sim::REPLAY_INTERRUPTED_NOTE));
  EXPECT_TRUE(std::filesystem::exists(options.outDir / "report.html"));
  // Stopped at once, a replay still has its scenario whole on disk (it is
  // written while the drive goes on) when it returns.
  std::string scenario = readText(options.outDir / "replay.json");
  options.interrupted = &stop;
  EXPECT_TRUE(sim::runReplay(track, options).interrupted);
  EXPECT_EQ(readText(options.outDir / "replay.json"), scenario);
}
