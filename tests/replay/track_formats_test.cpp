// track_formats_test.cpp - a drive replayed from every kind of file it can
// come in: the project's own GPX drives written by gpsbabel as NMEA, KML,
// KMZ, TCX and FIT, and gzip-compressed, give the same alerts at the same
// device seconds as the GPX; a quoted CSV as the plain one. A route driven
// at a speed, and the files that are no track, named as what they are.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "files/gpsbabel.h"
#include "points/points_datum.h"
#include "replay/replay.h"
#include "replay/replay_demo.h"
#include "points/rcm_writer.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace {

std::filesystem::path sourceFile(const char* relative) { return std::filesystem::path(VTA_SOURCE_DIR) / relative; }

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void gzipFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string bytes = readBytes(from);
  gzFile out = gzopen(to.c_str(), "wb");
  ASSERT_TRUE(out);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  gzclose(out);
}

// An archive of (name, bytes) entries.
void zipFiles(const std::filesystem::path& to, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(to.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_TRUE(archive);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// A GPX drive of the track's points (in order or reversed, times kept
// rising), with the fix a receiver records beside each. The positions are
// whole thousandths of a minute, as NMEA writes them: a metre or two
// moves a ring's crossing into the next second where rings lie close.
std::string gpxOf(const sim::Track& track, bool reversed) {
  std::ostringstream gpx;
  gpx << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  size_t n = track.points.size();
  for (size_t i = 0; i < n; ++i) {
    sim::TrackPoint p = track.points[reversed ? n - 1 - i : i];
    int64_t s = track.points[i].ms / 1000;
    char line[200];
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2009-12-18T01:%02lld:%02lldZ</time><fix>3d</fix><sat>8</sat>"
                  "</trkpt>\n",
                  std::round(p.lat / 60.0) / 60000.0, std::round(p.lon / 60.0) / 60000.0, static_cast<long long>(30 + s / 60), static_cast<long long>(s % 60));
    gpx << line;
  }
  gpx << "</trkseg></trk></gpx>\n";
  return gpx.str();
}

void convert(const std::filesystem::path& gpx, const std::string& format, const std::filesystem::path& to) {
  sim::runGpsbabel({{}, "gpx", gpx, std::nullopt, format, to}, [](const char*, size_t) {});
}

class TrackFormats : public ::testing::Test {
 protected:
  TrackFormats() {
    std::filesystem::copy_file(sourceFile(sim::DEMO_RCM_FILE), dir.path() / "demo.rcm");
    options.points = dir.path() / "demo.rcm";
    options.outDir = dir.path() / "out";
    options.report = false;
  }
  sim::ReplayResult replay(const std::filesystem::path& file, const sim::TrackReadOptions& read = {}) {
    sim::ReplayResult r = sim::runReplay(sim::readTrackFile(file, read), options);
    EXPECT_EQ(r.status, 0) << r.problem;
    return r;
  }
  testsupport::TempDir dir;
  sim::ReplayOptions options;
};

TEST_F(TrackFormats, everyKindGivesTheAlertsOfTheGpx) {
  sim::Track demo = sim::readTrackFile(sourceFile(sim::DEMO_GPX_FILE));
  for (bool reversed : {false, true}) {
    std::filesystem::path gpx = dir.path() / (reversed ? "back.gpx" : "demo.gpx");
    writeBytes(gpx, gpxOf(demo, reversed));
    std::filesystem::path base = gpx;
    base.replace_extension();
    auto named = [&](const char* ext) { return std::filesystem::path(base.string() + ext); };
    // gpsbabel's reader of its own NMEA pairs each GGA with the RMC
    // before it, a fix late: the log is written as RMC alone.
    convert(gpx, "nmea,gpgga=0", named(".nmea"));
    convert(gpx, "kml,track=1,points=0,lines=0", named(".kml"));
    convert(gpx, "gtrnctr", named(".tcx"));
    convert(gpx, "garmin_fit", named(".fit"));
    zipFiles(named(".kmz"), {{"doc.kml", readBytes(named(".kml"))}});
    for (const char* ext : {".gpx", ".nmea", ".fit"}) gzipFile(named(ext), named((std::string(ext) + ".gz").c_str()));

    sim::ReplayResult expected = replay(gpx);
    ASSERT_GT(expected.alerts.size(), 10u);
    for (const char* ext : {".nmea", ".kml", ".kmz", ".tcx", ".fit", ".gpx.gz", ".nmea.gz", ".fit.gz"}) {
      SCOPED_TRACE(named(ext).filename().string());
      sim::ReplayResult r = replay(named(ext));
      ASSERT_EQ(r.alerts.size(), expected.alerts.size());
      for (size_t i = 0; i < r.alerts.size(); ++i) {
        EXPECT_EQ(r.alerts[i].text, expected.alerts[i].text) << "alert " << i;
        EXPECT_EQ(r.alerts[i].level, expected.alerts[i].level) << "alert " << i;
        EXPECT_LE(std::llabs(static_cast<long long>(r.alerts[i].ms) - static_cast<long long>(expected.alerts[i].ms)),
                  1000)
            << "alert " << i;
      }
    }
  }
}

// A CSV track written with quotes, semicolons, a byte order mark, CRLF and
// a column holding separators, quotes and a line end replays as the plain
// one does, alert for alert.
TEST_F(TrackFormats, quotedCsvReplaysAsThePlainOne) {
  sim::Track demo = sim::readTrackFile(sourceFile(sim::DEMO_GPX_FILE));
  std::string plain = "time,lon,lat\n", quoted = "\xEF\xBB\xBF\"Time\";\"Longitude\";\"Latitude\";\"Note\"\r\n";
  for (size_t i = 0; i < demo.points.size(); ++i) {
    sim::TrackPoint p = demo.points[i];
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", p.ms / 1000.0);
    plain += std::string(time) + "," + std::to_string(p.lon) + "," + std::to_string(p.lat) + "\n";
    quoted += "\"" + std::string(time) + "\"; \"" + std::to_string(p.lon) + " \" ;\"" + std::to_string(p.lat) +
              "\";\"fix " + std::to_string(i) + "; \"\"3d\"\"\r\n8 sats\"\r\n";
  }
  writeBytes(dir.path() / "plain.csv", plain);
  writeBytes(dir.path() / "quoted.csv", quoted);
  sim::ReplayResult expected = replay(dir.path() / "plain.csv");
  ASSERT_GT(expected.alerts.size(), 10u);
  sim::ReplayResult r = replay(dir.path() / "quoted.csv");
  ASSERT_EQ(r.alerts.size(), expected.alerts.size());
  for (size_t i = 0; i < r.alerts.size(); ++i) {
    EXPECT_EQ(r.alerts[i].text, expected.alerts[i].text) << "alert " << i;
    EXPECT_EQ(r.alerts[i].level, expected.alerts[i].level) << "alert " << i;
    EXPECT_EQ(r.alerts[i].ms, expected.alerts[i].ms) << "alert " << i;
  }
}

// The rings' distances from an alert's text: "5 km 皇居", "500m 東京駅".
double ringMetres(const std::string& text) {
  double value = std::atof(text.c_str());
  return text.find(" km ") != std::string::npos ? value * 1000 : value;
}

// A route due east through a point, 6 km either side, at 36 km/h: each
// ring's alert comes when the distance driven brings the point within it.
TEST_F(TrackFormats, routeDrivenAtASpeed) {
  constexpr int32_t LON = 503000000, LAT = 128000000;  // Tokyo datum
  sim::RcmRecord point;
  point.name = "交差点";
  point.lon = LON;
  point.lat = LAT;
  writeBytes(dir.path() / "one.rcm", sim::rcmFileBytes({point}));
  options.points = dir.path() / "one.rcm";
  options.datum = sim::ReplayDatum::Tokyo;
  double perMetre = 1 / sim::metresPerArcMsLon(LAT);
  auto rtept = [&](double metresEast) {
    char text[120];
    std::snprintf(text, sizeof text, "<rtept lat=\"%.7f\" lon=\"%.7f\"/>", LAT / 3600000.0,
                  (LON + metresEast * perMetre) / 3600000.0);
    return std::string(text);
  };
  writeBytes(dir.path() / "route.gpx", "<gpx><rte>" + rtept(-6000) + rtept(0) + rtept(6000) + "</rte></gpx>");

  sim::TrackReadOptions read;
  read.speedKmh = 36;
  sim::Track track = sim::readTrackFile(dir.path() / "route.gpx", read);
  ASSERT_TRUE(track.madeUpAtKmh);
  EXPECT_NEAR(track.durationMs(), 1'200'000, 1000);  // 12 km at 10 m/s
  EXPECT_EQ(sim::trackNotes(track).at(0),
            "the times are made up: the file has none, driven at 36 km/h along its points");
  sim::ReplayResult r = sim::runReplay(track, options);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_GE(r.alerts.size(), 3u);
  // Each alert's position is as far along the route as the time since
  // the start at 10 m/s (the read-outs move once a second).
  for (const sim::ReplayAlert& a : r.alerts) {
    SCOPED_TRACE(a.text);
    double drivenS = (a.lon - (LON - 6000 * perMetre)) / perMetre / 10.0;
    double alertS = (static_cast<double>(a.ms) - static_cast<double>(sim::replayTrackStartMs(track))) / 1000.0;
    EXPECT_NEAR(alertS, drivenS, 1.0);
    EXPECT_LT(drivenS, (6000 - ringMetres(a.text) + 200) / 10.0);  // within its ring, give or take the tool's measure
  }

  // Without a speed the route is refused, naming the option.
  try {
    sim::readTrackFile(dir.path() / "route.gpx");
    FAIL() << "a route without --speed-kmh was read";
  } catch (const sim::TrackError& e) {
    EXPECT_NE(std::string(e.what()).find("route.gpx:1: <rtept>: the file holds a route, no track: a route has no "
                                         "times; give --speed-kmh N"),
              std::string::npos)
        << e.what();
  }
}

// Files that hold no track, each named as what it is.
TEST_F(TrackFormats, filesThatAreNoTrackAreNamed) {
  std::string fit = std::string("\x0e\x10\x6c\x08\x20\x00\x00\x00.FIT\x00\x00", 14) + "not the records of any FIT file";
  writeBytes(dir.path() / "broken.fit", fit);
  zipFiles(dir.path() / "notes.kmz", {{"readme.txt", "no track here"}});
  writeBytes(dir.path() / "picture.gpx", "\x89PNG\r\n\x1a\n");
  gzipFile(dir.path() / "picture.gpx", dir.path() / "picture.gpx.gz");
  std::string ggaLog;
  for (int i = 0; i < 3; ++i) {
    std::string gga = "GPGGA,01300" + std::to_string(i) + ".00,3539.540,N,13942.168,E,1,08,1.0,10.0,M,39.0,M,,";
    unsigned char sum = 0;
    for (char c : gga) sum ^= static_cast<unsigned char>(c);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    ggaLog += "$" + gga + "*" + hex + "\n";
  }
  writeBytes(dir.path() / "gga.nmea", ggaLog);
  struct Case {
    const char* file;
    const char* message;  // after "FILE: "
  } cases[] = {
      {"broken.fit", "this is a FIT file, and gpsbabel could not read it as garmin_fit: fit: "},
      {"notes.kmz", "this ZIP archive holds no KML file (a KMZ holds doc.kml), not a track: a track is GPX"},
      {"picture.gpx", "this is a PNG image, not a track: a track is GPX, CSV, NMEA 0183, KML/KMZ, TCX or FIT"},
      {"picture.gpx.gz", "this is a gzip-compressed file holding a PNG image, not a track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::path file = dir.path() / c.file;
    try {
      sim::readTrackFile(file);
      ADD_FAILURE() << "read as a track";
    } catch (const sim::TrackError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": " + c.message, 0), 0u) << e.what();
    }
  }
  // GGA sentences alone have no date: refused naming --date, read with it.
  try {
    sim::readTrackFile(dir.path() / "gga.nmea");
    ADD_FAILURE() << "a log without dates was read";
  } catch (const sim::TrackError& e) {
    EXPECT_NE(std::string(e.what()).find("give the day (UTC) with --date YYYY-MM-DD"), std::string::npos) << e.what();
  }
  sim::TrackReadOptions dated;
  dated.date = "2009-12-18";
  sim::Track t = sim::readTrackFile(dir.path() / "gga.nmea", dated);
  ASSERT_TRUE(t.startLocalMs);
  EXPECT_EQ(sim::localClockText(*t.startLocalMs), "2009-12-18 10:30:00");
}

// A converted file is read from one conversion: gpsbabel runs once, its
// <trk>s chosen from the same output they are read from (counted by a
// gpsbabel of our own first on PATH that runs the real one).
TEST_F(TrackFormats, aConvertedFileRunsGpsbabelOnce) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string real;
  for (size_t at = 0; at <= path.size() && real.empty();) {
    size_t end = std::min(path.find(':', at), path.size());
    std::filesystem::path candidate = std::filesystem::path(path.substr(at, end - at)) / "gpsbabel";
    if (::access(candidate.c_str(), X_OK) == 0) real = candidate.string();
    at = end + 1;
  }
  ASSERT_FALSE(real.empty());
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::path counted = dir.path() / "bin" / "gpsbabel", runs = dir.path() / "runs";
  writeBytes(counted, "#!/bin/sh\necho run >> '" + runs.string() + "'\nexec '" + real + "' \"$@\"\n");
  ::chmod(counted.c_str(), 0755);

  sim::Track demo = sim::readTrackFile(sourceFile(sim::DEMO_GPX_FILE));
  writeBytes(dir.path() / "demo.gpx", gpxOf(demo, false));
  convert(dir.path() / "demo.gpx", "nmea,gpgga=0", dir.path() / "demo.nmea");
  ::setenv("PATH", ((dir.path() / "bin").string() + ":" + path).c_str(), 1);
  sim::Track t = sim::readTrackFile(dir.path() / "demo.nmea");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(t.points.size(), demo.points.size());
  EXPECT_EQ(readBytes(runs), "run\n");
}

}  // namespace
