// along_drive_test.cpp - `make-points --along TRACK --within METRES`: of
// 1,000 level crossings beside a drive, the file holds those the drive
// meets first within the distance, in the order it meets them, as many as
// the tool watches; it says how many it left out and from where; and a
// replay of the drive alerts on each point it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "cli_run.h"
#include "device_fixture.h"
#include "points/tool_rows.h"
#include "replay/replay.h"
#include "track/track_reader.h"

namespace {

constexpr double LAT = 35.6, LON0 = 139.2;
constexpr double M_PER_DEG_LAT = 111000.0;
const double M_PER_DEG_LON = 111320.0 * std::cos(LAT * M_PI / 180.0);
constexpr int CROSSINGS = 1000;
constexpr double SPACING = 70, FIRST = 600, SPEED = 20;  // metres, metres, metres a second

// Crossing i lies SPACING metres past the one before, beside the road:
// every fourth one 350 m off it, the others 40 m or 150 m off.
double offsetOf(int i) { return i % 4 == 3 ? 350 : i % 2 ? 150 : -40; }
double alongOf(int i) { return FIRST + SPACING * i; }

std::string number(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.7f", v);
  return t;
}

}  // namespace

TEST(AlongDrive, keepsTheCrossingsTheDriveMeetsFirstInItsOrderAndAReplayAlertsOnThem) {
  testsupport::TempDir dir;
  // The crossings written in an order of their own, so that the file's
  // order is not the drive's.
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n";
  for (int k = 0; k < CROSSINGS; ++k) {
    int i = (k * 7) % CROSSINGS;
    osm += "<node id=\"" + std::to_string(k + 1) + "\" version=\"1\" lat=\"" + number(LAT + offsetOf(i) / M_PER_DEG_LAT) +
           "\" lon=\"" + number(LON0 + alongOf(i) / M_PER_DEG_LON) +
           "\"><tag k=\"railway\" v=\"level_crossing\"/><tag k=\"name\" v=\"LC" + std::to_string(i) + "\"/></node>\n";
  }
  osm += "</osm>\n";
  std::ofstream(dir.path() / "crossings.osm", std::ios::binary) << osm;
  std::string pbf = (dir.path() / "crossings.osm.pbf").string();
  ASSERT_EQ(testsupport::runProgram(
                {"osmium", "cat", "--no-progress", "-O", (dir.path() / "crossings.osm").string(), "-o", pbf}),
            0);
  // The drive: east along the road past them all, a fix every second.
  std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  double length = alongOf(CROSSINGS - 1) + FIRST;
  for (int s = 0; s * SPEED <= length; ++s) {
    char when[64];
    std::snprintf(when, sizeof when, "2024-05-01T%02d:%02d:%02dZ", s / 3600, s / 60 % 60, s % 60);
    gpx += "<trkpt lat=\"" + number(LAT) + "\" lon=\"" + number(LON0 + s * SPEED / M_PER_DEG_LON) + "\"><time>" + when +
           "</time></trkpt>\n";
  }
  gpx += "</trkseg></trk></gpx>\n";
  std::string track = (dir.path() / "drive.gpx").string();
  std::ofstream(track, std::ios::binary) << gpx;

  std::string rcm = (dir.path() / "crossings.rcm").string();
  testsupport::CommandResult made = testsupport::runCli(
      {"make-points", pbf, rcm, "--tag", "railway=level_crossing", "--along", track, "--within", "200"});
  ASSERT_EQ(made.code, 0) << made.err;
  std::vector<int> expected;
  for (int i = 0; i < CROSSINGS; ++i)
    if (std::abs(offsetOf(i)) <= 200) expected.push_back(i);
  ASSERT_GT(expected.size(), sim::WATCHED_POINTS);
  // Where the first one left out is met: beside it.
  char from[160];
  std::snprintf(from, sizeof from, "%zu more places lie within 200 m of the drive, from %.1f km",
                expected.size() - sim::WATCHED_POINTS, alongOf(expected[sim::WATCHED_POINTS]) / 1000);
  EXPECT_NE(made.err.find(from), std::string::npos) << made.err;
  EXPECT_EQ(made.err.find("warning"), std::string::npos) << made.err;
  expected.resize(sim::WATCHED_POINTS);

  std::istringstream rows(testsupport::runCli({"points", rcm}).out);
  std::vector<std::string> names;
  for (std::string row; std::getline(rows, row);) names.push_back(row.substr(0, row.find(',')));
  ASSERT_EQ(names.size(), expected.size());
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(names[k], "LC" + std::to_string(expected[k])) << k;

  sim::ReplayOptions options;
  options.points = rcm;
  options.outDir = dir.path() / "out";
  options.screenshots = false;
  options.report = false;
  sim::ReplayResult r = sim::runReplay(sim::readTrackFile(track), options);
  ASSERT_EQ(r.status, 0) << r.problem;
  std::set<int> alerted;
  for (const sim::ReplayAlert& a : r.alerts) alerted.insert(a.pointIndex);
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(alerted.count(static_cast<int>(k))) << names[k];
}
