// point_ladders.cpp - each point's ladder along the drive.
//
// The route is followed stretch by stretch (fix to fix, straight across a
// loss of fix, where the vehicle went on unseen) in the plane of the tool's
// measure, where every ring is a circle: a stretch enters or leaves a ring
// where its distance to the point equals the threshold, the roots of a
// quadratic. An entering is matched with the step's firings from its
// moment until a little after its leaving (the tool reads the read-outs
// once a second, and a deferred row fires a tick or more later).
#include "report/point_ladders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alarm/proximity.h"
#include "points/tool_rows.h"
#include "report/report_html.h"
#include "report/report_points.h"
#include "track/track_time.h"

namespace sim {

namespace {

// A firing this long after the drive left the ring still belongs to its
// entering: the read-outs lag up to a second, the tick up to another, and
// a deferred row fires on a later tick.
constexpr int64_t FIRING_LAG_MS = 3000;
// The tool looks once a second.
constexpr int64_t TICK_MS = 1000;

std::string seconds(int64_t ms) {
  char t[32];
  std::snprintf(t, sizeof t, "%.1f s", static_cast<double>(ms) / 1000.0);
  return t;
}

struct Plane {
  double x, y;  // the tool's units from the point
};

}  // namespace

std::vector<PointLadder> pointLadders(const Track& track, ReplayDatum datum, const ReplayResult& r) {
  std::vector<PointLadder> out(r.points.size());
  std::vector<ArcMsPosition> route = tokyoRoute(track, datum);
  for (size_t k = 0; k < r.points.size() && k < WATCHED_POINTS; ++k) out[k] = pointLadder(track, route, r, k);
  return out;
}

PointLadder pointLadder(const Track& track, const std::vector<ArcMsPosition>& route, const ReplayResult& r, size_t k) {
  PointLadder ladder;
  const TrackPoints& pts = track.points;
  int64_t start = replayTrackStartMs(track);
  auto timeOf = [&](size_t i) { return start + static_cast<int64_t>(pts[i].ms); };
  const double SX = PROXIMITY_LON_SCALE * PROXIMITY_DISTANCE_SCALE, SY = PROXIMITY_LAT_SCALE * PROXIMITY_DISTANCE_SCALE;
  const ReplayPoint& p = r.points[k];
  ArcMsPosition at{p.lon, p.lat};
  for (const LadderRing& ring : ladderRings(p.style))
    ladder.steps.push_back({ring.threshold, ring.level, ring.label, ringGroundRadii(at, ring.threshold), {}});
  if (pts.empty()) return ladder;
  auto plane = [&](size_t i) {
    return Plane{(static_cast<double>(route[i].lon) - p.lon) * SX, (static_cast<double>(route[i].lat) - p.lat) * SY};
  };
  // The ground distance at a place part way along a stretch.
  auto metresAt = [&](size_t i, double u) {
    size_t j = std::min(i + 1, pts.size() - 1);
    ArcMsPosition q{static_cast<int32_t>(std::lround(route[i].lon + u * (route[j].lon - route[i].lon))),
                    static_cast<int32_t>(std::lround(route[i].lat + u * (route[j].lat - route[i].lat)))};
    return groundMetres(q, at);
  };
  Plane first = plane(0);
  double d0 = std::hypot(first.x, first.y);
  std::vector<char> inside(ladder.steps.size());  // a flag a step
  size_t insideCount = 0;  // of the steps, how many rings the drive is in
  double outermost = 0;
  for (size_t s = 0; s < ladder.steps.size(); ++s) {
    inside[s] = d0 < ladder.steps[s].threshold;
    insideCount += inside[s];
    outermost = std::max(outermost, static_cast<double>(ladder.steps[s].threshold));
  }
  // A stretch whose every place lies beyond the outermost ring along one
  // axis (with a unit to spare for rounding) crosses no ring.
  const double farAway = outermost + 1;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Plane a = plane(i), b = plane(i + 1);
    if (insideCount == 0 && (std::min(a.x, b.x) > farAway || std::max(a.x, b.x) < -farAway ||
                             std::min(a.y, b.y) > farAway || std::max(a.y, b.y) < -farAway))
      continue;
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    if (len2 <= 0) continue;
    double da = std::hypot(a.x, a.y), db = std::hypot(b.x, b.y);
    double nearest = std::clamp(-(a.x * dx + a.y * dy) / len2, 0.0, 1.0);
    double dmin = std::hypot(a.x + nearest * dx, a.y + nearest * dy);
    int64_t t0 = timeOf(i), t1 = timeOf(i + 1);
    for (size_t s = 0; s < ladder.steps.size(); ++s) {
      double T = ladder.steps[s].threshold;
      if (dmin >= T && !inside[s]) continue;           // outside all along
      if (da < T && db < T && inside[s]) continue;     // inside all along
      // Where |a + u (b - a)| = T.
      double bq = a.x * dx + a.y * dy, c = a.x * a.x + a.y * a.y - T * T;
      double disc = bq * bq - len2 * c;
      if (disc < 0) continue;
      double root = std::sqrt(disc);
      double u1 = (-bq - root) / len2, u2 = (-bq + root) / len2;
      std::vector<RingEntry>& entries = ladder.steps[s].entries;
      auto when = [&](double u) { return t0 + std::llround(u * static_cast<double>(t1 - t0)); };
      if (!inside[s] && u1 >= 0 && u1 < 1) {
        entries.push_back({when(u1), timeOf(pts.size() - 1), metresAt(i, u1), {}, {}, {}});
        inside[s] = true;
        ++insideCount;
      }
      if (inside[s] && u2 >= 0 && u2 < 1) {
        if (!entries.empty()) entries.back().exitMs = when(u2);
        inside[s] = false;
        --insideCount;
      }
    }
  }
  // Each entering's firing, or why there was none.
  const std::vector<std::vector<ReplayFiring>>* firings = k < r.firings.size() ? &r.firings[k] : nullptr;
  for (size_t s = 0; s < ladder.steps.size(); ++s) {
    StepOnDrive& step = ladder.steps[s];
    if (step.entries.empty()) continue;
    ++ladder.stepsEntered;
    bool every = true;
    for (RingEntry& e : step.entries) {
      if (firings && s < firings->size())
        for (const ReplayFiring& f : (*firings)[s]) {
          int64_t t = static_cast<int64_t>(f.ms);
          if (t < e.enterMs || t > e.exitMs + FIRING_LAG_MS) continue;
          e.firedMs = f.ms;
          e.firedMetres = groundMetres({f.lon, f.lat}, at);
          break;
        }
      if (e.firedMs) continue;
      every = false;
      for (const ReplayBox& box : r.boxes) {
        int64_t from = static_cast<int64_t>(box.fromMs), to = box.toMs ? static_cast<int64_t>(box.toMs) : INT64_MAX;
        if (from <= e.exitMs + TICK_MS && to >= e.enterMs) {
          e.reason = "the tool was busy in a box (\"" + box.text + "\", open " + seconds(from) + " to " +
                     (box.toMs ? seconds(to) : std::string("the end")) + "): its ticks wait for the answer";
          break;
        }
      }
      if (!e.reason.empty()) continue;
      // Every stretch the drive was inside the ring on had no fix.
      bool noFix = true;
      for (size_t i = 0; i + 1 < pts.size() && noFix; ++i)
        if (timeOf(i + 1) > e.enterMs && timeOf(i) < e.exitMs && !track.startsSegment(i + 1)) noFix = false;
      if (noFix) e.reason = "the track had no fix while the drive was inside the ring";
      else if (e.exitMs - e.enterMs < TICK_MS)
        e.reason = "the drive was inside the ring only " + seconds(e.exitMs - e.enterMs) +
                   ", between two of the tool's once-a-second looks";
    }
    if (every) ++ladder.stepsFired;
  }
  // The innermost ring entered.
  for (size_t s = ladder.steps.size(); s-- > 0;) {
    const StepOnDrive& step = ladder.steps[s];
    if (step.entries.empty()) continue;
    for (const RingEntry& e : step.entries) {
      if (e.firedMs && !ladder.lastStepMetres) ladder.lastStepMetres = e.firedMetres;
      if (!e.firedMs && !ladder.withoutLastStep) {
        ladder.withoutLastStep = true;
        ladder.lastStepReason = e.reason;
      }
    }
    break;
  }
  if (ladder.stepsEntered == 0) return ladder;
  int alerts = 0, painted = 0;
  for (const ReplayAlert& a : r.alerts)
    if (a.pointIndex == static_cast<int>(k)) ++alerts, painted += a.bannerPainted;
  if (painted > 0) return ladder;
  ladder.withoutAlert = true;
  if (alerts > 0) {
    ladder.alertReason = "its banner was not painted: the host's bottom bar was missing, and the tool paints no "
                         "banner then (the alarm sounded)";
    return ladder;
  }
  bool anyFired = false;
  for (const StepOnDrive& step : ladder.steps)
    for (const RingEntry& e : step.entries) anyFired = anyFired || e.firedMs.has_value();
  if (anyFired) {
    ladder.alertReason = "its steps fired only in passes that announced another point";
    return ladder;
  }
  for (const StepOnDrive& step : ladder.steps)
    for (const RingEntry& e : step.entries)
      if (ladder.alertReason.empty() && !e.reason.empty()) ladder.alertReason = e.reason;
  return ladder;
}

}  // namespace sim
