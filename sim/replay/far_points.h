// far_points.h - the warning for a drive that comes near none of the
// points (a drive in Europe past points in Japan, a points file of another
// region): replayed as it is, it would end in a silent "no alerts".
#ifndef VTALARM_SIM_REPLAY_FAR_POINTS_H
#define VTALARM_SIM_REPLAY_FAR_POINTS_H

#include <optional>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "track/track_reader.h"

namespace sim {

// A drive whose every position lies farther than this from every point is
// warned of: ten times the widest ring of the tool's ladder.
inline constexpr double FAR_FROM_POINTS_METRES = 50'000;

// "the nearest point, NAME, is 9,270 km away: are these the points for
// this drive?", or empty when the drive comes within
// FAR_FROM_POINTS_METRES of a point (or there are no points).
std::optional<std::string> farFromEveryPoint(const Track& track, ReplayDatum datum,
                                             const std::vector<ReplayPoint>& points);

}  // namespace sim

#endif
