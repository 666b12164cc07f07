// replay_test.cpp - replays of short drives through the real tool: the
// alerts a plain point gives on the way in (Tokyo-datum CSV and
// world-datum GPX alike), the scenario a replay builds (datum, clock,
// segments), the read-outs moving once a second between track points, the
// track log pausing while the fix is lost, and the report's pieces.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "files/progress.h"
#include "files/shown_text.h"
#include "points/rcm_writer.h"
#include "replay/replay.h"
#include "files/base64.h"
#include "report/report_html.h"
#include "serve/session.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace {

constexpr int32_t POINT_LON = 503000000, POINT_LAT = 128000000;  // Tokyo datum
constexpr int32_t APPROACH = 50000;  // arc-milliseconds of longitude, about 1.26 km

struct Alert {
  std::string text;
  int level;
  int point;
  bool operator==(const Alert&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Alert& a) { return o << a.text << " L" << a.level << " #" << a.point; }

class ReplayTest : public ::testing::Test {
 protected:
  ReplayTest() {
    sim::RcmRecord far, near;
    far.name = "遠い店";
    far.lon = 487080000;
    far.lat = 124000000;
    near.name = "交差点";
    near.lon = POINT_LON;
    near.lat = POINT_LAT;
    std::ofstream(dir.path() / "points.rcm", std::ios::binary) << sim::rcmFileBytes({far, near});
    options.points = dir.path() / "points.rcm";
    options.outDir = dir.path() / "out";
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
    return dir.path() / name;
  }
  static std::vector<Alert> alertsOf(const sim::ReplayResult& r) {
    std::vector<Alert> out;
    for (const sim::ReplayAlert& a : r.alerts) out.push_back({a.text, a.level, a.pointIndex});
    return out;
  }
  testsupport::TempDir dir;
  sim::ReplayOptions options;
};

// The colour (0xRRGGBB) of one pixel of a PNG file; -1 when unreadable.
long pngPixel(const std::filesystem::path& file, int x, int y) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return -1;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  size_t at = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3;
  if (!ok || at + 2 >= rgb.size()) return -1;
  return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

// The point of the world-datum track: where the tool's conversion puts a
// WGS84 position (one operation at a time, truncated, as the tool does).
void tokyoOf(double lonArcMs, double latArcMs, int32_t& lon, int32_t& lat) {
  lat = static_cast<int32_t>(latArcMs * 1.00010696 - lonArcMs * 1.7467e-05 - 16567.2);
  lon = static_cast<int32_t>(latArcMs * 4.6047e-05 + lonArcMs * 1.000083049 - 36147.6);
}

// Screenshots of the first alerts only, in either way of writing them: the
// drive lets its writer go at the last one and goes on without.
TEST_F(ReplayTest, screenshotsOfTheFirstAlertsOnly) {
  std::ostringstream csv;
  csv << "lat,time,lon\n" << POINT_LAT << ",0," << POINT_LON - APPROACH << "\n" << POINT_LAT << ",50," << POINT_LON << "\n";
  sim::Track track = sim::readTrackFile(write("drive.csv", csv.str()));
  options.datum = sim::ReplayDatum::Tokyo;
  options.maxScreenshots = 2;
  for (bool thread : {true, false}) {
    options.screenshotThread = thread;
    sim::ReplayResult r = sim::runReplay(track, options);
    ASSERT_EQ(r.status, 0) << r.problem;
    ASSERT_EQ(r.alerts.size(), 3u);
    EXPECT_TRUE(r.unwritten.empty());
    for (size_t i = 0; i < r.alerts.size(); ++i) {
      std::filesystem::path shot = sim::alertScreenshot(options.outDir, r.alerts[i]);
      EXPECT_EQ(r.alerts[i].shot, i < 2 ? i + 1 : 0) << "alert " << i;
      if (i < 2) {
        EXPECT_EQ(pngPixel(shot, 24, 262), 0xF8FCF8) << shot;  // its banner
      }
    }
    EXPECT_FALSE(std::filesystem::exists(options.outDir / "alerts" / "alert-003.png"));
  }
}

TEST_F(ReplayTest, approachingAPlainPointGivesItsLadderInEitherDatum) {
  std::vector<Alert> expected = {{"1 km 交差点", 2, 1}, {"500m 交差点", 3, 1}, {"100m 交差点", 4, 1}};
  // Tokyo datum, CSV in arc-milliseconds, the columns in another order.
  std::ostringstream csv;
  csv << "lat,time,speed,lon\n" << POINT_LAT << ",0,12," << POINT_LON - APPROACH << "\n" << POINT_LAT << ",50,12,"
      << POINT_LON << "\n";
  sim::Track csvTrack = sim::readTrackFile(write("drive.csv", csv.str()));
  // A CSV track is WGS84 unless said otherwise, as a phone records it.
  EXPECT_EQ(sim::defaultDatum(csvTrack), sim::ReplayDatum::World);
  options.datum = sim::ReplayDatum::Tokyo;
  sim::ReplayResult tokyo = sim::runReplay(csvTrack, options);
  options.datum.reset();
  ASSERT_EQ(tokyo.status, 0) << tokyo.problem;
  EXPECT_EQ(tokyo.datum, sim::ReplayDatum::Tokyo);
  EXPECT_EQ(alertsOf(tokyo), expected);

  // World datum, GPX in degrees: the same approach to the WGS84 position of
  // a point stored in the Tokyo datum.
  const double wgsLon = 503100000, wgsLat = 128160000;
  sim::RcmRecord p;
  p.name = "交差点";
  tokyoOf(wgsLon, wgsLat, p.lon, p.lat);
  sim::RcmRecord far{};
  far.name = "遠い店";
  far.lon = 487080000;
  far.lat = 124000000;
  std::ofstream(dir.path() / "points.rcm", std::ios::binary) << sim::rcmFileBytes({far, p});
  char gpx[1024];
  std::snprintf(gpx, sizeof gpx,
                "<gpx version=\"1.1\"><trk><trkseg>\n"
                "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>2009-12-18T01:30:00Z</time></trkpt>\n"
                "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>2009-12-18T01:30:50Z</time></trkpt>\n"
                "</trkseg></trk></gpx>\n",
                wgsLat / 3.6e6, (wgsLon - APPROACH) / 3.6e6, wgsLat / 3.6e6, wgsLon / 3.6e6);
  sim::ReplayResult world = sim::runReplay(sim::readTrackFile(write("drive.gpx", gpx)), options);
  ASSERT_EQ(world.status, 0) << world.problem;
  EXPECT_EQ(world.datum, sim::ReplayDatum::World);
  EXPECT_EQ(alertsOf(world), expected);

  for (const sim::ReplayResult* r : {&tokyo, &world}) {
    ASSERT_EQ(r->points.size(), 2u);
    EXPECT_EQ(r->points[1].name, "交差点");
    for (const sim::ReplayAlert& a : r->alerts) {
      EXPECT_EQ(a.ms % 998, 0u) << "alerts fire on monitor ticks";
      EXPECT_EQ(a.sound(), "\\Windows\\Alarm" + std::to_string(a.level) + ".wav");
      // The screenshot shows the banner: a plain point's white box at the
      // bottom of the 240 x 320 screen, (20, 248) to (220, 277).
      // (white as the 16-bit screen holds it)
      std::filesystem::path shot = sim::alertScreenshot(options.outDir, a);
      EXPECT_EQ(pngPixel(shot, 24, 262), 0xF8FCF8) << shot;
    }
    EXPECT_FALSE(r->report.empty());
  }
  // GPX times are UTC; the device keeps Japan time, its clock set so that
  // the track's first point (shown at 5 s) is at 10:30:00.
  EXPECT_EQ(world.alerts[0].localMs - static_cast<int64_t>(world.alerts[0].ms),
            sim::parseIsoDateTime("2009-12-18T10:29:55")->ms);
  // A CSV track of seconds starts on the default clock.
  EXPECT_EQ(tokyo.alerts[0].localMs - static_cast<int64_t>(tokyo.alerts[0].ms),
            sim::parseIsoDateTime("2009-12-18T10:30:00")->ms);
}

TEST_F(ReplayTest, scenarioFollowsTheTrack) {
  sim::Track t = sim::parseGpxTrack(
      "<gpx><trk><trkseg>"
      "<trkpt lat=\"35.6\" lon=\"139.7\"><time>2009-12-18T01:30:00.250Z</time></trkpt>"
      "<trkpt lat=\"35.61\" lon=\"139.7\"><time>2009-12-18T01:30:10.250Z</time></trkpt>"
      "<trkpt lat=\"35.62\" lon=\"139.7\"><time>2009-12-18T01:30:10.250Z</time></trkpt>"
      "</trkseg><trkseg>"
      "<trkpt lat=\"35.63\" lon=\"139.7\"><time>2009-12-18T01:30:30.250Z</time></trkpt>"
      "</trkseg></trk></gpx>",
      "t.gpx");
  std::ofstream(options.points) << "";
  sim::Json s = sim::replayScenario(t, options);
  EXPECT_EQ(s["device"]["localTime"], "2009-12-18T10:29:55");
  EXPECT_EQ(s["device"]["registry"][1]["name"], "LATWORLD");
  EXPECT_EQ(s["device"]["registry"][1]["dword"], 1);
  EXPECT_EQ(s["answers"][0]["pick"], "\\My Documents\\points.rcm");
  std::vector<std::string> steps;
  for (const sim::Json& step : s["timeline"]) {
    std::string kind;
    for (auto it = step.begin(); it != step.end(); ++it)
      if (it.key() != "at") kind = it.key() + (it.key() == "host" ? it.value().dump() : "");
    char at[32];
    std::snprintf(at, sizeof at, "%.3f ", step["at"].get<double>());
    steps.push_back(at + kind);
  }
  std::vector<std::string> expected = {
      "2.000 foreground", "2.000 command", "4.000 foreground",
      "5.250 host{\"indicator\":true,\"position\":{\"lon\":502920000,\"lat\":128160000}}",
      "5.250 drive", "15.250 position",
      "15.250 host{\"indicator\":false}",
      "35.250 host{\"indicator\":true,\"position\":{\"lon\":502920000,\"lat\":128268000}}",
      "35.250 host{\"indicator\":false}",
  };
  EXPECT_EQ(steps, expected);
  EXPECT_DOUBLE_EQ(s["end"].get<double>(), 38.25);

  options.datum = sim::ReplayDatum::Tokyo;
  EXPECT_EQ(sim::replayScenario(t, options)["device"]["registry"][1]["dword"], 0);
}

// Between two points a minute apart the read-outs move on every second;
// the track log has a line for every tick with a fix and none while it is
// lost.
TEST_F(ReplayTest, readoutsMoveEverySecondAndTheLogPausesWithoutAFix) {
  std::string csv =
      "0,503000000,128000000\n"
      "20,503020000,128000000\n"
      "40,503040000,128000000\n"
      "42,503042000,128000000\n";
  sim::Track t = sim::parseCsvTrack(csv, "t.csv");
  // A CSV track is one segment; split it as a GPX file would: the receiver
  // loses its fix between 20 s and 40 s.
  t.segmentStarts.push_back(2);
  options.screenshots = false;
  options.datum = sim::ReplayDatum::Tokyo;
  std::ostringstream events;
  options.events = &events;
  sim::ReplayResult r = sim::runReplay(t, options);
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<int64_t> lons;
  std::istringstream lines(events.str());
  for (std::string line; std::getline(lines, line);) {
    sim::Json e = sim::Json::parse(line);
    // Ticks' labels only, after the focus change of the runner's task
    // switch at 2 s (it shows the list's selection, and the next tick the
    // position again).
    if (e["event"] == "label" && e["control"] == "coord" && e["t"].get<double>() > 2.5 && e["t"].get<double>() < 25 &&
        std::llround(e["t"].get<double>() * 1000) % 998 == 0 &&
        isdigit(static_cast<unsigned char>(e["text"].get<std::string>().c_str()[0])))
      lons.push_back(std::stoll(e["text"].get<std::string>()));
  }
  ASSERT_GE(lons.size(), 20u);
  for (size_t i = 1; i < lons.size(); ++i) EXPECT_GT(lons[i], lons[i - 1]);
  // The track is played from 5 s: ticks at 5.988 .. 24.950 s see the fix,
  // the indicator goes dark at 25 s; after the gap, ticks at 45.908 and
  // 46.906 s see it again.
  EXPECT_EQ(r.trackLog.lines, 22u);
  EXPECT_EQ(r.trackLog.first, "09/12/18,10:30:05,-,-,503000000,128000000");
  EXPECT_EQ(r.trackLog.last, "09/12/18,10:30:46,-,-,503041000,128000000");
  EXPECT_EQ(r.trackLog.devicePath.rfind("\\Storage Card\\Vontra\\Map\\091218_", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(r.trackLog.file));
}

TEST_F(ReplayTest, pointsFileMustExist) {
  sim::Track t = sim::parseCsvTrack("0,139.7,35.6\n", "t.csv");
  options.points = dir.path() / "missing.rcm";
  EXPECT_THROW(sim::replayScenario(t, options), sim::ReplayInputError);
}

TEST(ReplayReport, ladderRingsAreTheToolsThresholds) {
  auto thresholds = [](int style) {
    std::vector<int> out;
    for (const sim::LadderRing& r : sim::ladderRings(style)) out.push_back(r.threshold * 10 + r.level);
    return out;
  };
  EXPECT_EQ(thresholds(0), (std::vector<int>{1030001, 510001, 110002, 55003, 15004}));
  std::vector<int> fine = {1030001, 510001, 110002, 50003, 45003, 40003, 35003, 30003, 25003, 20003,
                           15004,   12504,  10004,  7504,  5004,  2504};
  EXPECT_EQ(thresholds(1), fine);
  fine.insert(fine.begin() + 3, {95002, 85002, 75002, 65002, 55002});
  EXPECT_EQ(thresholds(2), fine);
}

// The legend names every style of the alarm with its ladder and banner.
TEST(ReplayReport, legendNamesEveryPointStyle) {
  sim::Track track = sim::parseCsvTrack("0,503000000,128000000\n", "t.csv");
  std::string html = sim::replayReportHtml(track, sim::ReplayOptions{}, sim::ReplayResult{});
  for (const char* style : {"a plain name 5 rings (the innermost 150 m), a white banner",
                            "a name with &quot;!!&quot; 16 rings (the innermost 25 m), a red banner",
                            "a name with &quot;!!!&quot; 21 rings (the innermost 25 m), a red banner"})
    EXPECT_NE(html.find(style), std::string::npos) << style;
}

// The report's and the served page's points are the rows as the tool splits
// them: from the right, decimal numbers of up to 10 digits and nothing else;
// the style is the alarm's.
TEST(ReplayReport, pointRowsSplitAsTheToolSplitsThem) {
  struct Case {
    const char* row;
    const char* name;  // null: the tool skips the row
    int32_t lon, lat;
    int style;
  } cases[] = {
      {"交差点,503000000,128000000", "交差点", 503000000, 128000000, 0},
      {"Gate!!,-1,2", "Gate!!", -1, 2, 1},
      {"A, B!!!,1,2", "A, B!!!", 1, 2, 2},
      {",1,2", "", 1, 2, 0},
      {"a,+1,2", nullptr, 0, 0, 0},
      {"a, 1,2", nullptr, 0, 0, 0},
      {"x,1-2,3", nullptr, 0, 0, 0},
      {"x,1, 2", nullptr, 0, 0, 0},
      {"a,1,2 ", nullptr, 0, 0, 0},
      {"a,12345678901,2", nullptr, 0, 0, 0},
      {"a,1.5,2", nullptr, 0, 0, 0},
      {"a,1,", nullptr, 0, 0, 0},
      {"1,2", nullptr, 0, 0, 0},
      {"", nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::optional<sim::ReplayPoint> p = sim::pointFromRow(c.row);
    ASSERT_EQ(p.has_value(), c.name != nullptr);
    if (!p) continue;
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->lon, c.lon);
    EXPECT_EQ(p->lat, c.lat);
    EXPECT_EQ(p->style, c.style);
  }
  // The served page plots the rows the tool takes, and no other.
  std::vector<std::u16string> rows;
  sim::Json taken = sim::Json::array();
  for (const Case& c : cases) {
    rows.push_back(wtext::utf16(c.row));
    if (c.name) taken.push_back({c.name, c.lon, c.lat});
  }
  // Each with the rings of its ladder, widest first.
  sim::Json served = sim::servedPoints(rows);
  for (sim::Json& p : served) {
    ASSERT_EQ(p.size(), 4u);
    const sim::Json& rings = p[3];
    ASSERT_FALSE(rings.empty());
    for (size_t i = 1; i < rings.size(); ++i) EXPECT_GT(rings[i - 1].get<int>(), rings[i].get<int>());
    p.erase(3);
  }
  EXPECT_EQ(served, taken);
}

TEST(ReplayReport, textHelpers) {
  EXPECT_EQ(sim::htmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
  EXPECT_EQ(sim::base64(""), "");
  EXPECT_EQ(sim::base64("M"), "TQ==");
  EXPECT_EQ(sim::base64("Ma"), "TWE=");
  EXPECT_EQ(sim::base64("Man\xff"), "TWFu/w==");
  EXPECT_EQ(sim::durationText(5999), "5 s");
  EXPECT_EQ(sim::durationText(991000), "16 min 31 s");
  EXPECT_EQ(sim::durationText(36005000), "10 h 00 min 05 s");
}

TEST(ReplayProgress, drawsOnlyWithAStreamAndClearsItsLine) {
  std::ostringstream out;
  {
    sim::ProgressBar bar(&out, 10000, "replay");
    bar.update(0);
    bar.update(5);  // the same thousandth: not drawn again
    bar.update(5000);
    bar.update(20000);
  }
  std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
  EXPECT_NE(text.find("replay [###############...............]  50.0%  0:05 / 0:10"), std::string::npos) << text;
  EXPECT_NE(text.find("100.0%"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");
  sim::ProgressBar silent(nullptr, 10000, "replay");
  silent.update(5000);  // nothing to draw on, nothing happens
}

}  // namespace

namespace {

// A drive that comes near no point is warned of, once, with the nearest
// point and how far it is; a drive past the points is not.
TEST_F(ReplayTest, driveFarFromEveryPointIsWarnedOf) {
  options.report = false;
  options.datum = sim::ReplayDatum::Tokyo;
  sim::ReplayResult berlin = sim::runReplay(sim::parseCsvTrack("0,13.40,52.52\n60,13.41,52.52\n", "berlin.csv"), options);
  ASSERT_EQ(berlin.status, 0) << berlin.problem;
  ASSERT_FALSE(berlin.warnings.empty());
  EXPECT_EQ(berlin.warnings[0].rfind("the drive comes nowhere near the points: the nearest point, ", 0), 0u)
      << berlin.warnings[0];
  EXPECT_NE(berlin.warnings[0].find(" km away: are these the points for this drive?"), std::string::npos);
  EXPECT_TRUE(berlin.alerts.empty());

  std::ostringstream near;
  near << "0," << POINT_LON - 30 * APPROACH << "," << POINT_LAT << "\n";  // about 38 km off
  sim::ReplayResult r = sim::runReplay(sim::parseCsvTrack(near.str(), "near.csv"), options);
  ASSERT_EQ(r.status, 0) << r.problem;
  EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
}

}  // namespace
