// report_measures_test.cpp - the report's measures of a drive: true
// distances are WGS84 geodesics across all of Japan, and on a drive at
// constant speed each alert's speed and seconds of warning are what
// arithmetic on the track gives.
#include <gtest/gtest.h>

#include <GeographicLib/GeodesicExact.hpp>
#include <cmath>
#include <fstream>
#include <sstream>

#include "device_fixture.h"
#include "replay/replay.h"
#include "report/alert_measures.h"
#include "points/ground.h"
#include "report/report_points.h"
#include "points/rcm_writer.h"

namespace {

constexpr double ARC_MS_PER_DEGREE = 3600000;

// Tokyo-datum arc-milliseconds of a latitude and longitude in degrees.
sim::ArcMsPosition at(double latDeg, double lonDeg) {
  return {static_cast<int32_t>(std::lround(lonDeg * ARC_MS_PER_DEGREE)),
          static_cast<int32_t>(std::lround(latDeg * ARC_MS_PER_DEGREE))};
}

}  // namespace

TEST(GroundDistances, agreeWithTheGeodesicAcrossJapan) {
  struct Case {
    const char* where;
    double lat, lon;
    double north, east;  // the second position's offset, metres (roughly)
  };
  const Case cases[] = {
      {"Wakkanai, 10 m north", 45.41, 141.67, 10, 0},
      {"Sapporo, 20 km east", 43.06, 141.35, 0, 20000},
      {"Sendai, 1 km north-east", 38.27, 140.87, 700, 700},
      {"Tokyo, 100 m east", 35.68, 139.77, 0, 100},
      {"Tokyo, 20 km south", 35.68, 139.77, -20000, 0},
      {"Osaka, 5 km west", 34.69, 135.50, 0, -5000},
      {"Fukuoka, 12 km south-west", 33.59, 130.40, -8500, -8500},
      {"Kagoshima, 10 m east", 31.60, 130.56, 0, 10},
      {"Naha, 20 km north", 26.21, 127.68, 20000, 0},
      {"Ishigaki, 15 km north-east", 24.34, 124.16, 10600, 10600},
  };
  const GeographicLib::GeodesicExact& exact = GeographicLib::GeodesicExact::WGS84();
  for (const Case& c : cases) {
    double dLat = c.north / 30.8 * 1000, dLon = c.east / (30.9 * std::cos(c.lat * M_PI / 180)) * 1000;
    sim::ArcMsPosition a = at(c.lat, c.lon);
    sim::ArcMsPosition b{a.lon + static_cast<int32_t>(dLon), a.lat + static_cast<int32_t>(dLat)};
    sim::DegreesPosition wa = sim::worldDegreesFromTokyo(a), wb = sim::worldDegreesFromTokyo(b);
    double expected = 0;
    exact.Inverse(wa.lat, wa.lon, wb.lat, wb.lon, expected);
    EXPECT_NEAR(sim::groundMetres(a, b), expected, 0.01) << c.where;
    // An alert there measures the same.
    sim::ReplayAlert alert;
    alert.pointIndex = 0;
    alert.lon = b.lon, alert.lat = b.lat;
    EXPECT_NEAR(*sim::alertMetres(alert, {{"p", a.lon, a.lat, 0}}), expected, 0.01) << c.where;
  }
  // The tool's measure counts a latitude difference more than a longitude
  // one: at Tokyo its plain 100 m step (threshold 1500) lies 167 m north
  // and 150 m east of a point.
  sim::RingRadii ring = sim::ringGroundRadii(at(35.68, 139.77), 1500);
  EXPECT_NEAR(ring.northSouth, 166.8, 0.5);
  EXPECT_NEAR(ring.eastWest, 150.1, 0.5);
}

// Drives due east at a constant speed along a latitude line, past a plain
// point `northOf` metres north of it; the point lies 1200 m on.
class ConstantSpeedDrive : public ::testing::Test {
 protected:
  static constexpr int32_t POINT_LON = 503100000, POINT_LAT = 128450000;  // Tokyo datum, 35.68° N
  sim::ReplayResult drive(double kmh, double northOf, sim::Track& track, double& pointS) {
    // Metres per arc-millisecond there (Bessel), to pace the fixes.
    double mLon = sim::metresPerArcMsLon(POINT_LAT), mLat = sim::metresPerArcMsLat(POINT_LAT);
    int32_t lat = POINT_LAT - static_cast<int32_t>(std::lround(northOf / mLat));
    double perSecond = kmh / 3.6 / mLon;  // arc-ms of longitude a second
    int32_t startLon = POINT_LON - static_cast<int32_t>(std::lround(1200 / mLon));
    pointS = (POINT_LON - startLon) / perSecond;
    std::ostringstream csv;
    csv << "time,lon,lat\n";
    for (int s = 0; startLon + s * perSecond < POINT_LON + 800 / mLon; ++s)
      csv << s << "," << std::lround(startLon + s * perSecond) << "," << lat << "\n";
    std::ofstream(dir.path() / "drive.csv") << csv.str();
    sim::RcmRecord point;
    point.name = "交差点";
    point.lon = POINT_LON, point.lat = POINT_LAT;
    std::ofstream(dir.path() / "points.rcm", std::ios::binary) << sim::rcmFileBytes({point});
    sim::ReplayOptions options;
    options.points = dir.path() / "points.rcm";
    options.outDir = dir.path() / "out";
    options.datum = sim::ReplayDatum::Tokyo;
    options.screenshots = false;
    options.report = false;
    track = sim::readTrackFile(dir.path() / "drive.csv");
    return sim::runReplay(track, options);
  }
  testsupport::TempDir dir;
};

TEST_F(ConstantSpeedDrive, speedAndSecondsOfWarningFollowFromTheTrack) {
  struct Case {
    double kmh, northOf;
  };
  for (const Case& c : {Case{36, 0}, Case{72, 0}, Case{90, 0}, Case{36, 120}, Case{54, 300}}) {
    SCOPED_TRACE(testing::Message() << c.kmh << " km/h, " << c.northOf << " m off");
    sim::Track track;
    double pointS = 0;
    sim::ReplayResult r = drive(c.kmh, c.northOf, track, pointS);
    ASSERT_EQ(r.status, 0) << r.problem;
    ASSERT_GE(r.alerts.size(), 2u);
    std::vector<sim::AlertMeasures> m = sim::alertMeasures(track, r.datum, r);
    ASSERT_EQ(m.size(), r.alerts.size());
    double abeamMs = static_cast<double>(sim::replayTrackStartMs(track)) + pointS * 1000;
    for (size_t i = 0; i < m.size(); ++i) {
      const sim::ReplayAlert& a = r.alerts[i];
      SCOPED_TRACE(a.text);
      ASSERT_TRUE(m[i].speedKmh && m[i].toClosestS && m[i].toPointS && m[i].metres);
      EXPECT_NEAR(*m[i].speedKmh, c.kmh, 0.1);
      // The closest approach is where the drive comes abeam of the point,
      // pointS into the track; the distance at this speed takes its
      // metres over the speed.
      EXPECT_NEAR(*m[i].toClosestS, (abeamMs - static_cast<double>(a.ms)) / 1000, 0.01);
      EXPECT_NEAR(*m[i].toPointS, *m[i].metres / (c.kmh / 3.6), 0.01 * *m[i].toPointS);
      // Passing it off to the side, the closest approach comes before the
      // distance is driven.
      if (c.northOf > 0) {
        EXPECT_LT(*m[i].toClosestS, *m[i].toPointS);
      }
    }
  }
}
