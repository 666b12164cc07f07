// points_datum.cpp - degrees, arc-milliseconds and the two datums of user
// points.
#include "points/points_datum.h"

#include <cmath>

#include "position/datum.h"
#include "programs/host/host_readout.h"

namespace sim {

namespace {

// Arc-milliseconds in a degree, as a double so that divisions stay exact.
constexpr double DEGREE_ARC_MS = host::ARC_MS_PER_DEGREE;
constexpr int INVERSE_ROUNDS = 8;
// The Tokyo datum's ellipsoid.
constexpr double BESSEL_A = 6377397.155, BESSEL_E2 = 0.006674372230614;
constexpr double RADIANS_PER_ARC_MS = 3.14159265358979323846 / 180.0 / DEGREE_ARC_MS;

// The tool's conversion (position/datum.h) without its truncation, for
// solving it backwards.
void tokyoExact(double lon, double lat, double& tLon, double& tLat) {
  tLat = lat * DATUM_LAT_FROM_LAT - lon * DATUM_LAT_FROM_LON - DATUM_LAT_OFFSET;
  tLon = lat * DATUM_LON_FROM_LAT + lon * DATUM_LON_FROM_LON - DATUM_LON_OFFSET;
}

}  // namespace

std::optional<int32_t> arcMsFromDegrees(double degrees) {
  if (!std::isfinite(degrees)) return std::nullopt;
  double v = std::round(degrees * DEGREE_ARC_MS);
  if (v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(v);
}

ArcMsPosition tokyoFromWorld(ArcMsPosition world) {
  LONG lon = 0, lat = 0;
  tokyoDatumOf(world.lon, world.lat, &lon, &lat);
  return {lon, lat};
}

DegreesPosition worldDegreesFromTokyo(ArcMsPosition tokyo) {
  // The conversion is the identity plus a small linear part, so a few
  // rounds of correcting by the remaining difference settle it. The aim is
  // half a unit above the Tokyo value: the tool truncates, so a position
  // converting to anywhere in [T, T + 1) becomes T.
  double aimLon = tokyo.lon + 0.5, aimLat = tokyo.lat + 0.5;
  double lon = aimLon, lat = aimLat;
  for (int i = 0; i < INVERSE_ROUNDS; ++i) {
    double tLon = 0, tLat = 0;
    tokyoExact(lon, lat, tLon, tLat);
    lon += aimLon - tLon;
    lat += aimLat - tLat;
  }
  return {lon / DEGREE_ARC_MS, lat / DEGREE_ARC_MS};
}

double metresPerArcMsLat(double latArcMs) {
  double s = std::sin(latArcMs * RADIANS_PER_ARC_MS);
  double w = std::sqrt(1 - BESSEL_E2 * s * s);
  return BESSEL_A * (1 - BESSEL_E2) / (w * w * w) * RADIANS_PER_ARC_MS;
}

double metresPerArcMsLon(double latArcMs) {
  double phi = latArcMs * RADIANS_PER_ARC_MS, s = std::sin(phi);
  return BESSEL_A / std::sqrt(1 - BESSEL_E2 * s * s) * std::cos(phi) * RADIANS_PER_ARC_MS;
}

DegreesPosition degreesOf(ArcMsPosition p) { return {p.lon / DEGREE_ARC_MS, p.lat / DEGREE_ARC_MS}; }

}  // namespace sim
