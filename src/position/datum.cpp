// datum.cpp - the host's datum flag and the conversion of the current
// position from the world datum to the Tokyo datum (the simplified
// first-order transformation, evaluated in arc-milliseconds).
//
// Choices where the platform leaves the outcome open:
//   - The flag's data buffer is cleared before the query, and a flag that
//     cannot be read (the host key cannot be opened, it holds no "LATWORLD"
//     value, the value does not fit the buffer or is shorter than two
//     bytes) is 0: no conversion.
//   - A converted value outside the signed 32-bit range (only reachable
//     for positions near the ends of that range) is clamped to the nearest
//     end instead of an undefined conversion.
#include "position/datum.h"

#include "app/app_state.h"
#include "host/host_ids.h"

namespace {

const DWORD DATUM_DATA_SIZE = 255;
const DWORD FLAG_BYTES = 2;

const double LONG_LOWEST = -2147483648.0;
const double LONG_HIGHEST = 2147483647.0;

// Truncation toward zero, clamped to the LONG range.
LONG truncateToLong(double value) {
  if (value <= LONG_LOWEST) return -2147483647 - 1;
  if (value >= LONG_HIGHEST) return 2147483647;
  return static_cast<LONG>(value);
}

}  // namespace

WORD readDatumFlag(void) {
  BYTE data[DATUM_DATA_SIZE];
  for (DWORD i = 0; i < DATUM_DATA_SIZE; ++i) data[i] = 0;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, HOST_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_DWORD;
  DWORD size = DATUM_DATA_SIZE;
  LONG result = RegQueryValueExW(key, HOST_DATUM_VALUE, NULL, &type, data, &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || size < FLAG_BYTES) return 0;
  return static_cast<WORD>(data[0] | (data[1] << 8));
}

void tokyoDatumOf(LONG lon, LONG lat, LONG* tokyoLon, LONG* tokyoLat) {
  double x = lon;
  double y = lat;
  double p = y * DATUM_LAT_FROM_LAT;
  double q = x * DATUM_LAT_FROM_LON;
  double r = p - q;
  r = r - DATUM_LAT_OFFSET;
  double u = y * DATUM_LON_FROM_LAT;
  double v = x * DATUM_LON_FROM_LON;
  double w = u + v;
  w = w - DATUM_LON_OFFSET;
  *tokyoLat = truncateToLong(r);
  *tokyoLon = truncateToLong(w);
}

void convertToTokyoDatum(void) {
  tokyoDatumOf(AppState.currentLon, AppState.currentLat, &AppState.currentLon, &AppState.currentLat);
}
