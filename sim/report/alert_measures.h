// alert_measures.h - what the report tells of each alert beyond its text:
// how far from its point it fired, on the ground and in the tool's own
// measure (the distance its ladder compares), how fast the drive went
// then, and how much warning it gave: the seconds until the drive came
// nearest the point on that pass (as it was driven), and the seconds the
// true distance takes at the alert's speed.
#ifndef VTALARM_SIM_REPORT_ALERT_MEASURES_H
#define VTALARM_SIM_REPORT_ALERT_MEASURES_H

#include <optional>
#include <vector>

#include "report/replay_result.h"

namespace sim {

struct AlertMeasures {
  std::optional<double> metres;      // to its point, on the ground
  std::optional<int> toolDistance;   // the tool's distance to it (units of about 0.1 m)
  std::optional<double> speedKmh;    // the track's speed at the alert; none without a fix
  std::optional<double> toClosestS;  // until the pass's closest approach
  std::optional<double> toPointS;    // metres at speedKmh
};

// One a result's alert, in order.
std::vector<AlertMeasures> alertMeasures(const Track& track, ReplayDatum datum, const ReplayResult& result);

}  // namespace sim

#endif
