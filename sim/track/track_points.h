// track_points.h - a track's point: its time since the track's first point
// and its position. A track keeps its points in a plain vector.
#ifndef VTALARM_SIM_TRACK_TRACK_POINTS_H
#define VTALARM_SIM_TRACK_TRACK_POINTS_H

#include <cstdint>
#include <vector>

namespace sim {

// A long track holds many (a track lasts at most MAX_TRACK_MS, which its
// times since the first point fit in 32 bits).
struct TrackPoint {
  int32_t ms = 0;    // since the track's first point
  int32_t lon = 0;   // arc-milliseconds, in the file's own datum
  int32_t lat = 0;
};

using TrackPoints = std::vector<TrackPoint>;

}  // namespace sim

#endif
