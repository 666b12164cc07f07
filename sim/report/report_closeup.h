// report_closeup.h - the report's close-ups of the points, one figure a
// watched point ("closeup-N", N its row from 1), each shown when its link
// is followed.
#ifndef VTALARM_SIM_REPORT_CLOSEUP_H
#define VTALARM_SIM_REPORT_CLOSEUP_H

#include <string>
#include <vector>

#include "report/replay_result.h"
#include "report/point_ladders.h"

namespace sim {

// The figure of the result's point k, with the rings of its ladder, the
// route (in the Tokyo datum, tokyoRoute) where it comes near and the
// point's alerts.
std::string closeUpFigure(const std::vector<ArcMsPosition>& route, const ReplayResult& result, size_t k,
                          const PointLadder& ladder);

}  // namespace sim

#endif
