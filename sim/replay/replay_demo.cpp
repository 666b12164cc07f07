// replay_demo.cpp - the demo drive's files. The route is a list of
// waypoints along real streets (WGS84 degrees); the car drives it at a
// steady town speed, waits at one red light, loses its fix for a while in
// an underpass, and the receiver writes a point every RECORD_EVERY_S
// seconds. The landmarks are converted to the Tokyo datum with the same
// first-order formula the tool applies to the read-outs.
#include "replay/replay_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "position/datum.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

constexpr double SPEED_M_PER_S = 9.0;      // about 32 km/h
constexpr int RECORD_EVERY_S = 2;
constexpr int RED_LIGHT_S = 14;
constexpr int UNDERPASS_S = 16;            // no fix, no points
constexpr const char* START_TIME = "2009-12-18T01:30:00Z";  // 10:30 in Tokyo
constexpr double METRES_PER_DEGREE_LAT = 110980.0;
constexpr double METRES_PER_DEGREE_LON_EQUATOR = 111320.0;
constexpr double PI = 3.14159265358979323846;

struct Waypoint {
  double lat, lon;
  enum Event { None, RedLight, Underpass } event = None;
};

// Shibuya -> Roppongi-dori -> Roppongi -> Tokyo Tower -> Hibiya-dori ->
// Sakurada-dori past the Diet -> Uchibori-dori along the palace moat ->
// Tokyo Station.
const Waypoint ROUTE[] = {
    {35.65900, 139.70280},
    {35.65930, 139.70640},
    {35.66020, 139.71140, Waypoint::Underpass},
    {35.66150, 139.71850},
    {35.66240, 139.72400},
    {35.66280, 139.72950, Waypoint::RedLight},
    {35.66270, 139.73300},
    {35.66080, 139.73650},
    {35.65950, 139.74080},
    {35.65870, 139.74530},
    {35.65900, 139.74900},
    {35.66250, 139.75050},
    {35.66800, 139.75050},
    {35.67100, 139.74950},
    {35.67280, 139.74560},
    {35.67600, 139.74520},
    {35.67900, 139.74640},
    {35.68150, 139.75000},
    {35.68350, 139.75520},
    {35.68250, 139.76050},
    {35.68150, 139.76560},
};

struct Landmark {
  const char* name;
  double lat, lon;  // WGS84
};

const Landmark LANDMARKS[] = {
    {"六本木ヒルズ", 35.66047, 139.72924},
    {"東京タワー!!", 35.65858, 139.74543},
    {"国会議事堂!!!", 35.67594, 139.74474},
    {"皇居", 35.68525, 139.75280},
    {"東京駅", 35.68124, 139.76712},
};

int32_t arcMs(double degrees) { return static_cast<int32_t>(std::llround(degrees * ARC_MS_PER_DEGREE)); }

double legMetres(const Waypoint& a, const Waypoint& b) {
  double dy = (b.lat - a.lat) * METRES_PER_DEGREE_LAT;
  double dx = (b.lon - a.lon) * METRES_PER_DEGREE_LON_EQUATOR * std::cos((a.lat + b.lat) / 2 * PI / 180);
  return std::hypot(dx, dy);
}

std::string trkpt(double lat, double lon, int64_t ms) {
  char text[160];
  std::string time = isoLocalText(ms) + "Z";
  std::snprintf(text, sizeof text, "      <trkpt lat=\"%.6f\" lon=\"%.6f\"><time>%s</time></trkpt>\n", lat, lon,
                time.c_str());
  return text;
}

}  // namespace

std::vector<RcmRecord> demoPoints() {
  std::vector<RcmRecord> records;
  for (const Landmark& l : LANDMARKS) {
    // WGS84 to the Tokyo datum, as the tool converts its position.
    RcmRecord r;
    r.name = l.name;
    LONG lon = 0, lat = 0;
    tokyoDatumOf(arcMs(l.lon), arcMs(l.lat), &lon, &lat);
    r.lon = lon;
    r.lat = lat;
    records.push_back(r);
  }
  return records;
}

std::string demoRcmBytes() { return rcmFileBytes(demoPoints()); }

std::string demoGpxText() {
  // The drive as pieces of time: moving along a leg, or standing still.
  struct Piece {
    int64_t startMs, lengthMs;
    const Waypoint *from, *to;
  };
  std::vector<Piece> pieces;
  std::vector<std::pair<int64_t, int64_t>> noFix;  // [from, to) in ms
  int64_t t = 0;
  const size_t n = sizeof ROUTE / sizeof ROUTE[0];
  for (size_t i = 0; i + 1 < n; ++i) {
    const Waypoint& a = ROUTE[i];
    if (a.event == Waypoint::RedLight) {
      pieces.push_back({t, RED_LIGHT_S * 1000, &a, &a});
      t += RED_LIGHT_S * 1000;
    }
    if (a.event == Waypoint::Underpass) noFix.push_back({t, t + UNDERPASS_S * 1000});
    int64_t length = std::llround(legMetres(a, ROUTE[i + 1]) / SPEED_M_PER_S * 1000);
    pieces.push_back({t, length, &a, &ROUTE[i + 1]});
    t += length;
  }
  int64_t start = parseIsoDateTime(START_TIME)->ms;
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"vtalarm demo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "  <metadata><name>Shibuya to Tokyo Station</name></metadata>\n"
      "  <trk>\n    <name>Demo drive</name>\n    <trkseg>\n";
  bool hadFix = true;
  size_t piece = 0;
  for (int64_t at = 0; at <= t; at += RECORD_EVERY_S * 1000) {
    bool fix = true;
    for (const auto& [from, to] : noFix) fix = fix && !(at >= from && at < to);
    if (fix && !hadFix) gpx += "    </trkseg>\n    <trkseg>\n";
    hadFix = fix;
    if (!fix) continue;
    while (piece + 1 < pieces.size() && at >= pieces[piece].startMs + pieces[piece].lengthMs) ++piece;
    const Piece& p = pieces[piece];
    double f = p.lengthMs == 0 ? 1.0 : std::min(1.0, static_cast<double>(at - p.startMs) / static_cast<double>(p.lengthMs));
    gpx += trkpt(p.from->lat + (p.to->lat - p.from->lat) * f, p.from->lon + (p.to->lon - p.from->lon) * f, start + at);
  }
  gpx += "    </trkseg>\n  </trk>\n</gpx>\n";
  return gpx;
}

}  // namespace sim
