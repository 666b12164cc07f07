// report_points.cpp - closest approaches, alerts per point, rings a drive
// starts inside, and alert distances in metres.
#include "report/report_points.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "alarm/proximity.h"
#include "points/tool_rows.h"
#include "points/ground.h"
#include "report/report_html.h"

namespace sim {

namespace {
// A square this much (relatively) above the closest distance's square
// belongs to a distance that is surely larger.
constexpr double CLOSER_MARGIN = 1e-9;
// Square metres added to a bound of the closest approach: room for the
// rounding of a distance near zero.
constexpr double CLOSER_ROOM = 1e-6;
}  // namespace

int toolDistance(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2) {
  return proximityDistance(lon1, lat1, lon2, lat2);
}

ArcMsPosition tokyoOfTrackPoint(const TrackPoint& p, ReplayDatum datum) {
  if (datum == ReplayDatum::Tokyo) return {p.lon, p.lat};
  return tokyoFromWorld({p.lon, p.lat});
}

std::vector<ArcMsPosition> tokyoRoute(const Track& track, ReplayDatum datum) {
  std::vector<ArcMsPosition> route(track.points.size());
  for (size_t i = 0; i < route.size(); ++i) route[i] = tokyoOfTrackPoint(track.points[i], datum);
  return route;
}

std::vector<PointApproach> pointApproaches(const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                                           const ReplayAlerts& alerts) {
  return pointApproaches(track, tokyoRoute(track, datum), points, alerts, 0, points.size());
}

std::vector<PointApproach> pointApproaches(const Track& track, const std::vector<ArcMsPosition>& route,
                                           const std::vector<ReplayPoint>& allPoints, const ReplayAlerts& alerts,
                                           size_t from, size_t to) {
  // The points of the range, their approaches by the same index.
  std::span<const ReplayPoint> points = std::span<const ReplayPoint>(allPoints).subspan(from, to - from);
  std::vector<PointApproach> out(points.size());
  // Metres per arc-millisecond of longitude and of latitude around each point.
  std::vector<std::pair<double, double>> scale(points.size());
  // Where the closest approach lies, in those metres around the point.
  std::vector<std::pair<double, double>> closestAt(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    out[k].watched = from + k < WATCHED_POINTS;
    out[k].closestMetres = INFINITY;
    scale[k] = {metresPerArcMsLon(points[k].lat), metresPerArcMsLat(points[k].lat)};
  }
  // The exact distance is worked out only where its square says it may be
  // the closest yet (the margin covers the rounding of either).
  auto mayBeCloser = [](const PointApproach& a, double squared) {
    return !(squared > a.closestMetres * a.closestMetres * (1 + CLOSER_MARGIN));
  };
  // The route (in the Tokyo datum) is followed fix by fix, every point's
  // closest approach with it.
  size_t fixes = track.points.size();
  // A first look at the fixes alone bounds each point's closest approach
  // (as a square, with the margin and a little room): a fix or a stretch
  // surely farther than that is no candidate, and the first of the closest
  // stays the one found.
  std::vector<double> bound(points.size(), INFINITY);
  for (size_t i = 0; i < fixes; ++i) {
    ArcMsPosition at = route[i];
    for (size_t k = 0; k < points.size(); ++k) {
      auto [mx, my] = scale[k];
      double x = (static_cast<double>(at.lon) - points[k].lon) * mx, y = (static_cast<double>(at.lat) - points[k].lat) * my;
      bound[k] = std::min(bound[k], x * x + y * y);
    }
  }
  for (double& b : bound) b = b * (1 + CLOSER_MARGIN) + CLOSER_ROOM;
  // The square of the least distance from the point to a stretch's box.
  auto boxSquare = [](double x0, double x1, double y0, double y1) {
    double bx = std::max({0.0, std::min(x0, x1), -std::max(x0, x1)});
    double by = std::max({0.0, std::min(y0, y1), -std::max(y0, y1)});
    return bx * bx + by * by;
  };
  ArcMsPosition here = fixes ? route[0] : ArcMsPosition{};
  const ArcMsPosition start = here;
  for (size_t i = 0; i < fixes; ++i) {
    bool joined = i + 1 < fixes && !track.startsSegment(i + 1);
    ArcMsPosition next = i + 1 < fixes ? route[i + 1] : here;
    for (size_t k = 0; k < points.size(); ++k) {
      const ReplayPoint& pt = points[k];
      PointApproach& a = out[k];
      // Within a segment the read-outs move in a straight line between
      // fixes; positions in metres around the point.
      auto [mx, my] = scale[k];
      double x0 = (static_cast<double>(here.lon) - pt.lon) * mx, y0 = (static_cast<double>(here.lat) - pt.lat) * my;
      double here2 = x0 * x0 + y0 * y0;
      if (here2 <= bound[k] && mayBeCloser(a, here2)) {
        double d = std::hypot(x0, y0);
        if (d < a.closestMetres) a.closestMetres = d, a.closestMs = track.points[i].ms, closestAt[k] = {x0, y0};
      }
      if (!joined) continue;
      double x1 = (static_cast<double>(next.lon) - pt.lon) * mx, y1 = (static_cast<double>(next.lat) - pt.lat) * my;
      if (boxSquare(x0, x1, y0, y1) > bound[k]) continue;
      double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
      if (len2 <= 0) continue;
      double t = std::clamp(-(x0 * dx + y0 * dy) / len2, 0.0, 1.0);
      double ex = x0 + t * dx, ey = y0 + t * dy;
      if (!mayBeCloser(a, ex * ex + ey * ey)) continue;
      double dt = std::hypot(ex, ey);
      if (dt < a.closestMetres) {
        a.closestMetres = dt;
        closestAt[k] = {ex, ey};
        a.closestMs = track.points[i].ms + std::llround(t * static_cast<double>(track.points[i + 1].ms - track.points[i].ms));
      }
    }
    here = next;
  }
  for (size_t k = 0; k < points.size() && fixes; ++k) {
    const ReplayPoint& pt = points[k];
    PointApproach& a = out[k];
    // The closest place found, measured on the ground.
    auto [mx, my] = scale[k];
    ArcMsPosition closest{static_cast<int32_t>(std::lround(pt.lon + closestAt[k].first / mx)),
                          static_cast<int32_t>(std::lround(pt.lat + closestAt[k].second / my))};
    a.closestMetres = groundMetres(closest, {pt.lon, pt.lat});
    a.startDistance = toolDistance(start.lon, start.lat, pt.lon, pt.lat);
    for (const LadderRing& r : ladderRings(pt.style))
      if (a.startDistance < r.threshold) {
        ++a.ringsInsideAtStart;
        a.widestInsideAtStart = std::max(a.widestInsideAtStart, r.threshold);
      }
  }
  for (const ReplayAlert& al : alerts)
    if (al.pointIndex >= 0 && static_cast<size_t>(al.pointIndex) >= from && static_cast<size_t>(al.pointIndex) < to)
      ++out[static_cast<size_t>(al.pointIndex) - from].alerts;
  return out;
}

std::optional<double> alertMetres(const ReplayAlert& alert, const std::vector<ReplayPoint>& points) {
  if (alert.pointIndex < 0 || static_cast<size_t>(alert.pointIndex) >= points.size()) return std::nullopt;
  const ReplayPoint& p = points[static_cast<size_t>(alert.pointIndex)];
  return groundMetres({alert.lon, alert.lat}, {p.lon, p.lat});
}

}  // namespace sim
