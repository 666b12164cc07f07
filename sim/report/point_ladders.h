// point_ladders.h - how each point's alarm ladder went on a drive: for
// every step, each time the drive came inside its ring from outside
// (measured as the tool measures, along the route as the read-outs move),
// whether the step fired then and how far from the point on the ground,
// and, when it did not, why where that can be told: the tool was busy in
// a box (its ticks wait), the track had no fix, or the drive was inside
// the ring only between two of the tool's once-a-second looks. A point is
// flagged when the innermost ring the drive entered never fired ("passed
// without its last step") and when the drive entered its rings but no
// alert of it was shown: none fired, or the banners were not painted
// because the host's bottom bar was missing.
#ifndef VTALARM_SIM_REPORT_POINT_LADDERS_H
#define VTALARM_SIM_REPORT_POINT_LADDERS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/replay_result.h"
#include "points/ground.h"

namespace sim {

// The drive inside one ring, from its entering to its leaving (device
// time; the drive's end when it never left).
struct RingEntry {
  int64_t enterMs = 0, exitMs = 0;
  double enterMetres = 0;               // on the ground, where it entered
  std::optional<uint64_t> firedMs;      // the step's firing then
  std::optional<double> firedMetres;    // on the ground, where it fired
  std::string reason;                   // why it did not fire, when known
};

struct StepOnDrive {
  int threshold = 0, level = 0;
  std::string label;                    // as its message says it: "500 m"
  RingRadii radii;                      // the ring on the ground
  std::vector<RingEntry> entries;
};

struct PointLadder {
  std::vector<StepOnDrive> steps;       // the ladder's, in its order
  int stepsEntered = 0, stepsFired = 0; // steps whose ring the drive entered; of those, that fired each time
  std::optional<double> lastStepMetres; // the innermost entered step's first firing, on the ground
  bool withoutLastStep = false;         // the innermost ring entered did not fire
  bool withoutAlert = false;            // rings entered, no alert of the point shown
  std::string lastStepReason, alertReason;
};

// One a result's point (those past the watched rows have no steps).
std::vector<PointLadder> pointLadders(const Track& track, ReplayDatum datum, const ReplayResult& result);
// The ladder of the result's point k (a watched row), along the track's
// route in the Tokyo datum (tokyoRoute).
PointLadder pointLadder(const Track& track, const std::vector<ArcMsPosition>& route, const ReplayResult& result,
                        size_t k);

}  // namespace sim

#endif
