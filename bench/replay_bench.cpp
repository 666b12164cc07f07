// replay_bench.cpp - a long replay end to end: a generated 10-hour GPX
// track at one point a second (a car going round a 45 km circle about
// Tokyo at 54 km/h) past 300 points beside the road (plain, "!!" and "!!!"
// in turn), with every alert's screenshot and the report. Reports the
// ratio of device time to wall time, the alerts and the track log lines.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "run/rcm_writer.h"
#include "replay/replay.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace {

constexpr int TRACK_SECONDS = 10 * 3600;
constexpr int POINT_COUNT = 300;
constexpr double CENTRE_LON = 139.70, CENTRE_LAT = 35.68;  // degrees
constexpr double RADIUS_M = 45000;
constexpr double SPEED_M_PER_S = 15;
constexpr double SIDE_OFFSET_M = 40;                       // the points stand beside the road
constexpr double METRES_PER_DEGREE_LAT = 110980.0;
constexpr double PI = 3.14159265358979323846;

double metresPerDegreeLon() { return 111320.0 * std::cos(CENTRE_LAT * PI / 180); }

std::string trackGpx() {
  std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
  int64_t start = sim::parseIsoDateTime("2009-12-18T00:00:00Z")->ms;
  for (int s = 0; s <= TRACK_SECONDS; ++s) {
    double angle = SPEED_M_PER_S * s / RADIUS_M;
    double lat = CENTRE_LAT + RADIUS_M * std::sin(angle) / METRES_PER_DEGREE_LAT;
    double lon = CENTRE_LON + RADIUS_M * std::cos(angle) / metresPerDegreeLon();
    char line[160];
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%sZ</time></trkpt>\n", lat, lon,
                  sim::isoLocalText(start + s * 1000LL).c_str());
    gpx += line;
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

// In the Tokyo datum, as the host's files hold them (converted as the tool
// converts read-outs).
std::string pointsRcm() {
  std::vector<sim::RcmRecord> records;
  static const char* SUFFIX[] = {"", "!!", "!!!"};
  for (int i = 0; i < POINT_COUNT; ++i) {
    double angle = 2 * PI * i / POINT_COUNT;
    double r = RADIUS_M + SIDE_OFFSET_M;
    double lat = std::llround((CENTRE_LAT + r * std::sin(angle) / METRES_PER_DEGREE_LAT) * 3.6e6);
    double lon = std::llround((CENTRE_LON + r * std::cos(angle) / metresPerDegreeLon()) * 3.6e6);
    sim::RcmRecord rec;
    rec.name = "地点" + std::to_string(i + 1) + SUFFIX[i % 3];
    rec.lat = static_cast<int32_t>(lat * 1.00010696 - lon * 1.7467e-05 - 16567.2);
    rec.lon = static_cast<int32_t>(lat * 4.6047e-05 + lon * 1.000083049 - 36147.6);
    records.push_back(rec);
  }
  return sim::rcmFileBytes(records);
}

void replayTenHours(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-replay-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::filesystem::path dir = pattern;
  std::ofstream(dir / "drive.gpx", std::ios::binary) << trackGpx();
  std::ofstream(dir / "points.rcm", std::ios::binary) << pointsRcm();
  sim::Track track = sim::readTrackFile(dir / "drive.gpx");
  sim::ReplayOptions options;
  options.points = dir / "points.rcm";
  options.outDir = dir / "out";
  sim::ReplayResult result;
  for (auto _ : state) result = sim::runReplay(track, options);
  if (result.status != 0) state.SkipWithError(result.problem.c_str());
  state.counters["deviceToWall"] = static_cast<double>(result.deviceMs) / 1000.0 / result.wallSeconds;
  state.counters["alerts"] = static_cast<double>(result.alerts.size());
  state.counters["logLines"] = static_cast<double>(result.trackLog.lines);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

BENCHMARK(replayTenHours)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
