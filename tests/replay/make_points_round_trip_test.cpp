// make_points_round_trip_test.cpp - a user's own places, end to end: GPX
// waypoints in WGS84 made into a custom information file, read back in
// degrees by `points --degrees` with the same names within half a metre,
// and a replayed drive along them alerting on every one.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "device_fixture.h"
#include "files/csv.h"
#include "points/waypoints.h"
#include "replay/replay.h"
#include "track/track_reader.h"

namespace {

struct Place {
  const char* name;
  double lat, lon;  // WGS84 degrees
};

// Three places along a street running east, about 2.5 km apart.
const Place PLACES[] = {{"赤坂見附", 35.6770, 139.7200}, {"国会前!!", 35.6770, 139.7475}, {"大手町!!!", 35.6770, 139.7750}};

int runCli(std::vector<std::string> args, std::string* out = nullptr) {
  std::ostringstream o, e;
  std::vector<const char*> argv = {"vtalarm-sim"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  int code = sim::cliMain(static_cast<int>(argv.size()), argv.data(), o, e);
  if (out) *out = o.str();
  EXPECT_EQ(e.str(), "");
  return code;
}

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
  double dLat = (lat2 - lat1) * 111320.0, dLon = (lon2 - lon1) * 111320.0 * std::cos(lat1 * M_PI / 180.0);
  return std::hypot(dLat, dLon);
}

}  // namespace

TEST(MakePointsRoundTrip, waypointsComeBackWithinHalfAMetreAndADriveAlongThemAlertsOnEach) {
  testsupport::TempDir dir;
  std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n";
  for (const Place& p : PLACES) {
    char line[160];
    std::snprintf(line, sizeof line, "  <wpt lat=\"%.6f\" lon=\"%.6f\"><name>%s</name></wpt>\n", p.lat, p.lon, p.name);
    gpx += line;
  }
  gpx += "</gpx>\n";
  std::ofstream(dir.path() / "places.gpx", std::ios::binary) << gpx;
  std::string rcm = (dir.path() / "places.rcm").string();
  ASSERT_EQ(runCli({"make-points", (dir.path() / "places.gpx").string(), rcm}), 0);

  std::string back;
  ASSERT_EQ(runCli({"points", rcm, "--degrees"}, &back), 0);
  std::istringstream lines(back);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "name,lat,lon");
  for (const Place& p : PLACES) {
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> f = sim::splitCsvLine(line);
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(f[0], p.name);
    EXPECT_LT(metresBetween(p.lat, p.lon, std::stod(f[1]), std::stod(f[2])), 0.5) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;

  // A drive along the street at 15 m/s, from 2 km before the first place
  // to 2 km past the last, a fix every 10 s, in WGS84 as a receiver
  // records it.
  std::string track = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  double lonStart = PLACES[0].lon - 0.022, lonEnd = PLACES[2].lon + 0.022;
  double step = 150.0 / (111320.0 * std::cos(35.677 * M_PI / 180.0));
  int n = 0;
  for (double lon = lonStart; lon <= lonEnd; lon += step, ++n) {
    char pt[200];
    std::snprintf(pt, sizeof pt, "<trkpt lat=\"35.677000\" lon=\"%.6f\"><time>2024-05-01T00:%02d:%02dZ</time></trkpt>\n", lon,
                  n * 10 / 60, n * 10 % 60);
    track += pt;
  }
  track += "</trkseg></trk></gpx>\n";
  std::ofstream(dir.path() / "drive.gpx", std::ios::binary) << track;
  sim::ReplayOptions options;
  options.points = rcm;
  options.outDir = dir.path() / "out";
  options.screenshots = false;
  options.report = false;
  sim::ReplayResult r = sim::runReplay(sim::readTrackFile(dir.path() / "drive.gpx"), options);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_EQ(r.points.size(), 3u);
  // Each place fires down to its last step, met at the place itself.
  const char* closest[] = {"100m 赤坂見附", "0m 国会前!!", "0m 大手町!!!"};
  for (size_t i = 0; i < 3; ++i) {
    bool found = false;
    for (const sim::ReplayAlert& a : r.alerts) found = found || (a.pointIndex == static_cast<int>(i) && a.text == closest[i]);
    EXPECT_TRUE(found) << closest[i];
  }
}
