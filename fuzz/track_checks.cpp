// track_checks.cpp - the promises of a track read, checked point by point
// and segment by segment.
#include "track_checks.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzzsupport {

namespace {

void fail(const char* what, const sim::TrackPoint& p) {
  std::fprintf(stderr, "%s: ms %lld lon %d lat %d\n", what, static_cast<long long>(p.ms), p.lon, p.lat);
  std::abort();
}

}  // namespace

void checkTrackPromises(const sim::Track& track) {
  if (track.points.empty()) {
    std::fprintf(stderr, "a track without points\n");
    std::abort();
  }
  if (track.points.front().ms != 0) fail("the first point is not at 0", track.points.front());
  // Points are read back by value: the one before is kept as a copy.
  std::optional<sim::TrackPoint> previous;
  for (sim::TrackPoint p : track.points) {
    if (p.ms < 0 || p.ms > sim::MAX_TRACK_MS) fail("time outside the track's length", p);
    if (p.lon < sim::TRACK_MIN_LON || p.lon > sim::TRACK_MAX_LON) fail("longitude outside the range", p);
    if (p.lat < sim::TRACK_MIN_LAT || p.lat > sim::TRACK_MAX_LAT) fail("latitude outside the range", p);
    if (previous && p.ms < previous->ms) fail("time goes back", p);
    previous = p;
  }
  const std::vector<uint32_t>& starts = track.segmentStarts;
  for (size_t k = 0; k < starts.size(); ++k)
    if ((k == 0 && starts[k] != 0) || (k > 0 && starts[k] <= starts[k - 1]) || starts[k] >= track.points.size()) {
      std::fprintf(stderr, "segment %zu starts at point %u of %zu\n", k, starts[k], track.points.size());
      std::abort();
    }
}

}  // namespace fuzzsupport
