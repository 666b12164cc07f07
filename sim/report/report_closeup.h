// report_closeup.h - the report's close-ups of the points, one figure a
// watched point ("closeup-N", N its row from 1), each shown when its link
// is followed.
#ifndef VTALARM_SIM_REPORT_CLOSEUP_H
#define VTALARM_SIM_REPORT_CLOSEUP_H

#include <ostream>
#include <vector>

#include "report/replay_result.h"
#include "report/point_ladders.h"

namespace sim {

void writeCloseUps(std::ostream& out, const Track& track, ReplayDatum datum, const ReplayResult& result,
                   const std::vector<PointLadder>& ladders);

}  // namespace sim

#endif
