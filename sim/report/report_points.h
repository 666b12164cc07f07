// report_points.h - what the report says about each point and each alert
// in metres: the closest approach of the drive to every point (along the
// route between fixes, as the host's read-outs move), the alerts each
// point raised, the rings a drive starts inside (those never alert: only
// entering a ring does), and the true distance of every alert.
#ifndef VTALARM_SIM_REPORT_POINTS_H
#define VTALARM_SIM_REPORT_POINTS_H

#include <cstdint>
#include <optional>
#include <vector>

#include "points/points_datum.h"
#include "report/replay_result.h"

namespace sim {

struct PointApproach {
  double closestMetres = 0;     // nearest the route comes
  int64_t closestMs = 0;        // when, from the track's first point
  int alerts = 0;               // alerts whose last firing row it is
  int startDistance = 0;        // the tool's distance at the first fix
  int ringsInsideAtStart = 0;   // rings of its ladder the drive starts inside
  int widestInsideAtStart = 0;  // the widest of those (threshold), 0 for none
  bool watched = true;          // among the rows the tool looks at
};

// The tool's proximity distance between two Tokyo-datum positions.
int toolDistance(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2);
// A track point in the Tokyo datum, as the tool sees it.
ArcMsPosition tokyoOfTrackPoint(const TrackPoint& p, ReplayDatum datum);

// The track's fixes in the Tokyo datum, as the tool sees them.
std::vector<ArcMsPosition> tokyoRoute(const Track& track, ReplayDatum datum);

std::vector<PointApproach> pointApproaches(const Track& track, ReplayDatum datum, const std::vector<ReplayPoint>& points,
                                           const ReplayAlerts& alerts);
// Those of points[from, to), along the route of tokyoRoute.
std::vector<PointApproach> pointApproaches(const Track& track, const std::vector<ArcMsPosition>& route,
                                           const std::vector<ReplayPoint>& points, const ReplayAlerts& alerts,
                                           size_t from, size_t to);
// Metres from the alert's position to its point; empty when the point is
// not known.
std::optional<double> alertMetres(const ReplayAlert& alert, const std::vector<ReplayPoint>& points);

}  // namespace sim

#endif
