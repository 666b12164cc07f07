// point_parts.h - each point's share of the report's work: its ladder
// along the drive, its closest approach, (for a watched row) its close-up
// figure, and its row of the points' table. They need nothing of each
// other point's, so where the replay may use threads, a few threads take
// the points a few at a time from a shared count; else they are made in
// turn on the calling thread. The results are the same either way.
#ifndef VTALARM_SIM_REPORT_POINT_PARTS_H
#define VTALARM_SIM_REPORT_POINT_PARTS_H

#include <functional>
#include <string>
#include <vector>

#include "report/point_ladders.h"
#include "report/replay_result.h"
#include "report/report_points.h"

namespace sim {

struct PointParts {
  std::vector<PointLadder> ladders;        // one a point (no steps past the watched rows)
  std::vector<PointApproach> approaches;   // one a point
  std::vector<std::string> closeUps;       // one a watched row
  std::vector<std::string> rows;           // one a point
};

// The row of the table of point k, from its ladder and its approach.
using PointRow = std::function<std::string(size_t k, const PointLadder&, const PointApproach&)>;

PointParts pointParts(const Track& track, ReplayDatum datum, const ReplayResult& result, const PointRow& row,
                      bool threads);

}  // namespace sim

#endif
