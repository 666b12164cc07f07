// points_datum.h - positions of user points between degrees and the
// arc-milliseconds of custom information files, and between the world
// datum (WGS84) and the Tokyo datum the host's files hold.
//
// World to Tokyo is the tool's own conversion (the one its monitor tick
// applies to world-datum read-outs), so a point made from a world-datum
// position lies exactly where the tool puts a device standing on it.
// Tokyo to world is that conversion solved backwards (by iteration, to far
// below an arc-millisecond).
#ifndef VTALARM_SIM_POINTS_DATUM_H
#define VTALARM_SIM_POINTS_DATUM_H

#include <cstdint>
#include <optional>

namespace sim {

enum class PointDatum { World, Tokyo };

struct ArcMsPosition {
  int32_t lon = 0;
  int32_t lat = 0;
};

struct DegreesPosition {
  double lon = 0;
  double lat = 0;
};

// Degrees to arc-milliseconds, rounded to the nearest; empty when not
// finite or outside the 32-bit range.
std::optional<int32_t> arcMsFromDegrees(double degrees);

// The tool's conversion of a world-datum position to the Tokyo datum.
ArcMsPosition tokyoFromWorld(ArcMsPosition world);
// The world-datum position (in degrees) that the tool converts to `tokyo`.
DegreesPosition worldDegreesFromTokyo(ArcMsPosition tokyo);
DegreesPosition degreesOf(ArcMsPosition p);

// Metres per arc-millisecond of latitude and of longitude at a latitude of
// the Tokyo datum (on its ellipsoid, Bessel 1841): a local scale, for
// finding where a route passes nearest a point.
double metresPerArcMsLat(double latArcMs);
double metresPerArcMsLon(double latArcMs);

}  // namespace sim

#endif
