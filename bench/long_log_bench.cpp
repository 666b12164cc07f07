// long_log_bench.cpp - long logs as receivers write them, replayed by the
// whole runner (files made once and kept in build/bench-data/):
//   nmeaLogBesideGpsbabel  a 10-hour NMEA 0183 log at ten fixes a second
//                  (360,000 RMC sentences) replayed by `vtalarm-sim
//                  replay`, which converts it through gpsbabel, beside
//                  `gpsbabel -i nmea -f LOG -o gpx -F /dev/null` alone:
//                  ours_s, gpsbabel_s, timeToGpsbabel, ours_peakMB,
//                  gpsbabel_peakMB
//   bigGpxMemory   the same drive as a GPX of about 150 MB (each point with
//                  the fields a logger adds) against a 1-hour GPX of the
//                  same kind: the files' sizes and the replays' peaks
//                  (fileMB, peakMB, fileMB_1h, peakMB_1h); the peak follows
//                  the drive's points, never the file's size
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "drive_fixture.h"
#include "track/track_time.h"

namespace {

constexpr int HOUR_S = 3600;
constexpr int FIXES_PER_SECOND = 10;

std::filesystem::path dataDir() {
  std::filesystem::path dir = std::filesystem::path(VTA_BUILD_DIR) / "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

// Degrees as NMEA writes them: DDMM.MMMM (or DDDMM.MMMM).
std::string nmeaDegrees(double v, int digits) {
  int d = static_cast<int>(v);
  char text[32];
  std::snprintf(text, sizeof text, "%0*d%07.4f", digits, d, (v - d) * 60);
  return text;
}

// file, made by write(FILE*) when the folder has none yet.
template <class Write>
std::filesystem::path madeOnce(const std::string& name, Write write) {
  std::filesystem::path file = dataDir() / name;
  if (std::filesystem::exists(file)) return file;
  std::filesystem::path part = file.string() + ".part";
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(part.c_str(), "wb"), &std::fclose);
  if (!out) return {};
  write(out.get());
  out.reset();
  std::filesystem::rename(part, file);
  return file;
}

std::filesystem::path nmeaLog() {
  return madeOnce("ten-hours-10hz.nmea", [](FILE* out) {
    for (int i = 0; i <= 10 * HOUR_S * FIXES_PER_SECOND; ++i) {
      double s = static_cast<double>(i) / FIXES_PER_SECOND, lat = 0, lon = 0;
      bench::drivePosition(s, lat, lon);
      int t = i / FIXES_PER_SECOND;
      char body[128];
      std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.%d0,A,%s,N,%s,E,29.2,90.0,181209,,,A", t / 3600, t / 60 % 60,
                    t % 60, i % FIXES_PER_SECOND, nmeaDegrees(lat, 2).c_str(), nmeaDegrees(lon, 3).c_str());
      unsigned check = 0;
      for (const char* c = body; *c; ++c) check ^= static_cast<unsigned char>(*c);
      std::fprintf(out, "$%s*%02X\r\n", body, check);
    }
  });
}

// A GPX of the drive at ten fixes a second, each point written out as a
// logger does, with its height, speed, course, fix and precision.
std::filesystem::path loggerGpx(const std::string& name, int seconds) {
  return madeOnce(name, [seconds](FILE* out) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"logger\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n  <trk>\n    <name>drive</name>\n    <trkseg>\n",
               out);
    int64_t start = sim::parseIsoDateTime("2009-12-18T00:00:00Z")->ms;
    for (int i = 0; i <= seconds * FIXES_PER_SECOND; ++i) {
      double lat = 0, lon = 0;
      bench::drivePosition(static_cast<double>(i) / FIXES_PER_SECOND, lat, lon);
      std::fprintf(out,
                   "      <trkpt lat=\"%.8f\" lon=\"%.8f\">\n        <ele>%.2f</ele>\n"
                   "        <time>%s.%dZ</time>\n        <course>%.2f</course>\n        <speed>15.00</speed>\n"
                   "        <fix>3d</fix>\n        <sat>9</sat>\n        <hdop>0.80</hdop>\n        <vdop>1.10</vdop>\n"
                   "        <pdop>1.36</pdop>\n        <extensions><logger:acc>2.5</logger:acc><logger:batt>87"
                   "</logger:batt></extensions>\n      </trkpt>\n",
                   lat, lon, 40.0 + i % 100 * 0.1, sim::isoLocalText(start + i / FIXES_PER_SECOND * 1000LL).c_str(),
                   i % FIXES_PER_SECOND, static_cast<double>(i % 3600) / 10);
    }
    std::fputs("    </trkseg>\n  </trk>\n</gpx>\n", out);
  });
}

bench::ChildRun replay(const bench::ScratchFolder& dir, const std::string& points, const std::filesystem::path& track,
                       const std::string& name) {
  return bench::runSim({"replay", "--points", points, "--track", track.string(), "--out", (dir.path() / name).string()});
}

void nmeaLogBesideGpsbabel(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::filesystem::path log = nmeaLog();
  std::string gpsbabel = bench::onPath("gpsbabel");
  bench::ChildRun ours, theirs;
  for (auto _ : state) {
    theirs = bench::runProcess(gpsbabel, {"-i", "nmea", "-f", log.string(), "-o", "gpx", "-F", "/dev/null"});
    ours = replay(dir, points, log, "nmea");
  }
  if (ours.exitCode != 0 || theirs.exitCode != 0) state.SkipWithError("the replay or gpsbabel failed");
  state.counters["ours_s"] = ours.wallSeconds;
  state.counters["gpsbabel_s"] = theirs.wallSeconds;
  state.counters["timeToGpsbabel"] = theirs.wallSeconds > 0 ? ours.wallSeconds / theirs.wallSeconds : 0;
  state.counters["ours_peakMB"] = ours.peakMB;
  state.counters["gpsbabel_peakMB"] = theirs.peakMB;
  state.counters["logMB"] = static_cast<double>(std::filesystem::file_size(log)) / (1 << 20);
}
BENCHMARK(nmeaLogBesideGpsbabel)->Unit(benchmark::kSecond)->Iterations(1);

void bigGpxMemory(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::filesystem::path big = loggerGpx("ten-hours-10hz.gpx", 10 * HOUR_S), hour = loggerGpx("hour-10hz.gpx", HOUR_S);
  bench::ChildRun bigRun, hourRun;
  for (auto _ : state) {
    hourRun = replay(dir, points, hour, "hour");
    bigRun = replay(dir, points, big, "big");
  }
  if (bigRun.exitCode != 0 || hourRun.exitCode != 0) state.SkipWithError("a replay failed");
  state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(big)) / (1 << 20);
  state.counters["peakMB"] = bigRun.peakMB;
  state.counters["fileMB_1h"] = static_cast<double>(std::filesystem::file_size(hour)) / (1 << 20);
  state.counters["peakMB_1h"] = hourRun.peakMB;
  state.counters["wall_s"] = bigRun.wallSeconds;
}
BENCHMARK(bigGpxMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
