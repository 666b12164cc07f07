// far_points.cpp - how far a drive stays from the points: first against
// the box the drive's positions span (one distance a point), and only when
// that box is far from every point, exactly along the drive for the
// nearest one.
#include "replay/far_points.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "points/ground.h"
#include "report/report_points.h"

namespace sim {

namespace {

// "9,270 km" or "62 km".
std::string kilometresText(double metres) {
  long long km = std::llround(metres / 1000.0);
  std::string digits = std::to_string(km), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + " km";
}

}  // namespace

std::optional<std::string> farFromEveryPoint(const Track& track, ReplayDatum datum,
                                             const std::vector<ReplayPoint>& points) {
  if (points.empty() || track.points.empty()) return std::nullopt;
  int32_t west = INT32_MAX, east = INT32_MIN, south = INT32_MAX, north = INT32_MIN;
  for (TrackPoint p : track.points) {
    ArcMsPosition t = tokyoOfTrackPoint(p, datum);
    west = std::min(west, t.lon), east = std::max(east, t.lon);
    south = std::min(south, t.lat), north = std::max(north, t.lat);
  }
  // The box's nearest place to each point: no position of the drive is
  // nearer than the box (give or take the curve of a parallel).
  size_t nearest = 0;
  double boxMetres = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < points.size(); ++i) {
    ArcMsPosition at{points[i].lon, points[i].lat};
    ArcMsPosition inBox{std::clamp(at.lon, west, east), std::clamp(at.lat, south, north)};
    double m = groundMetres(at, inBox);
    if (m < boxMetres) boxMetres = m, nearest = i;
  }
  if (boxMetres <= FAR_FROM_POINTS_METRES) return std::nullopt;
  ArcMsPosition at{points[nearest].lon, points[nearest].lat};
  double metres = std::numeric_limits<double>::infinity();
  for (TrackPoint p : track.points) metres = std::min(metres, groundMetres(at, tokyoOfTrackPoint(p, datum)));
  if (metres <= FAR_FROM_POINTS_METRES) return std::nullopt;
  return "the drive comes nowhere near the points: the nearest point, " + points[nearest].name + ", is " +
         kilometresText(metres) + " away: are these the points for this drive?";
}

}  // namespace sim
