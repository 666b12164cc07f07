// ground.cpp - geodesic distances and ring radii on the ground.
#include "points/ground.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>

#include "alarm/proximity.h"

namespace sim {

double geodesicMetres(DegreesPosition a, DegreesPosition b) {
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(a.lat, a.lon, b.lat, b.lon, metres);
  return metres;
}

double groundMetres(ArcMsPosition tokyoA, ArcMsPosition tokyoB) {
  return geodesicMetres(worldDegreesFromTokyo(tokyoA), worldDegreesFromTokyo(tokyoB));
}

RingRadii ringGroundRadii(ArcMsPosition p, int threshold) {
  // The tool's distance reaches the threshold this many arc-milliseconds
  // off along either axis.
  double dLat = threshold / (PROXIMITY_LAT_SCALE * PROXIMITY_DISTANCE_SCALE);
  double dLon = threshold / (PROXIMITY_LON_SCALE * PROXIMITY_DISTANCE_SCALE);
  ArcMsPosition north{p.lon, static_cast<int32_t>(std::lround(p.lat + dLat))};
  ArcMsPosition east{static_cast<int32_t>(std::lround(p.lon + dLon)), p.lat};
  return {groundMetres(p, north), groundMetres(p, east)};
}

}  // namespace sim
