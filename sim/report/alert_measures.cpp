// alert_measures.cpp - speed, warning times and distances of each alert.
//
// The track is followed in device time (its first point at
// replayTrackStartMs). The speed is that of the stretch between the two
// fixes around the alert, its length the geodesic between them; in a loss
// of fix there is none. The closest approach of the pass is the first
// place after the alert where the distance to the point stops falling, the
// route followed fix by fix as the read-outs move (straight across a loss
// of fix, where the vehicle went on unseen).
#include "report/alert_measures.h"

#include <algorithm>
#include <cmath>

#include "programs/host/host_readout.h"
#include "points/ground.h"
#include "report/report_points.h"

namespace sim {

namespace {

constexpr double MIN_SPEED_M_S = 0.5;  // slower is standing: no warning time

DegreesPosition worldOf(const TrackPoint& p, ReplayDatum datum) {
  constexpr double PER_DEGREE = host::ARC_MS_PER_DEGREE;
  if (datum == ReplayDatum::World) return {p.lon / PER_DEGREE, p.lat / PER_DEGREE};
  return worldDegreesFromTokyo({p.lon, p.lat});
}

}  // namespace

std::vector<AlertMeasures> alertMeasures(const Track& track, ReplayDatum datum, const ReplayResult& r) {
  std::vector<AlertMeasures> out;
  out.reserve(r.alerts.size());
  const TrackPoints& pts = track.points;
  int64_t start = replayTrackStartMs(track);
  auto timeOf = [&](size_t i) { return start + static_cast<int64_t>(pts[i].ms); };
  size_t cursor = 0;  // the last fix at or before the alert
  for (const ReplayAlert& a : r.alerts) {
    AlertMeasures m;
    const ReplayPoint* point = a.pointIndex >= 0 && static_cast<size_t>(a.pointIndex) < r.points.size()
                                   ? &r.points[static_cast<size_t>(a.pointIndex)]
                                   : nullptr;
    if (point) {
      m.metres = groundMetres({a.lon, a.lat}, {point->lon, point->lat});
      m.toolDistance = toolDistance(a.lon, a.lat, point->lon, point->lat);
    }
    int64_t t = static_cast<int64_t>(a.ms);
    while (cursor + 1 < pts.size() && timeOf(cursor + 1) <= t) ++cursor;
    // The stretch the alert falls in; at a segment's last fix, the one
    // that led there.
    size_t i = cursor;
    if (i + 1 >= pts.size() || track.startsSegment(i + 1)) {
      if (i > 0 && !track.startsSegment(i) && timeOf(i) == t) --i;
    }
    bool onStretch = i + 1 < pts.size() && !track.startsSegment(i + 1) && timeOf(i) <= t && t <= timeOf(i + 1);
    if (onStretch && timeOf(i + 1) > timeOf(i)) {
      double metres = geodesicMetres(worldOf(pts[i], datum), worldOf(pts[i + 1], datum));
      m.speedKmh = metres / (static_cast<double>(timeOf(i + 1) - timeOf(i)) / 1000.0) * 3.6;
      if (m.metres && *m.speedKmh / 3.6 >= MIN_SPEED_M_S) m.toPointS = *m.metres / (*m.speedKmh / 3.6);
    }
    if (point && !pts.empty() && t >= timeOf(0)) {
      // Metres around the point, locally.
      double mx = metresPerArcMsLon(point->lat), my = metresPerArcMsLat(point->lat);
      auto local = [&](size_t k) {
        ArcMsPosition p = tokyoOfTrackPoint(pts[k], datum);
        return std::pair<double, double>{(static_cast<double>(p.lon) - point->lon) * mx,
                                         (static_cast<double>(p.lat) - point->lat) * my};
      };
      int64_t closest = timeOf(pts.size() - 1);
      for (size_t k = cursor; k + 1 < pts.size(); ++k) {
        auto [x0, y0] = local(k);
        auto [x1, y1] = local(k + 1);
        int64_t t0 = timeOf(k), t1 = timeOf(k + 1);
        double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        // The alert's own place on its stretch.
        double from = t1 > t0 ? std::clamp(static_cast<double>(t - t0) / static_cast<double>(t1 - t0), 0.0, 1.0) : 1.0;
        if (len2 <= 0) continue;
        double nearest = -(x0 * dx + y0 * dy) / len2;
        if (nearest < 1) {
          nearest = std::max(nearest, from);
          closest = t0 + std::llround(nearest * static_cast<double>(t1 - t0));
          break;
        }
      }
      m.toClosestS = static_cast<double>(std::max<int64_t>(closest - t, 0)) / 1000.0;
    }
    out.push_back(m);
  }
  return out;
}

}  // namespace sim
