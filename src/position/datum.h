// datum.h - world datum to Tokyo datum conversion of the current position.
#ifndef VTALARM_POSITION_DATUM_H
#define VTALARM_POSITION_DATUM_H

#include <windows.h>

// The host's datum flag: the low 16 bits of its "LATWORLD" value, 1 when
// its read-outs show world-datum coordinates; 0 when it cannot be read.
WORD readDatumFlag(void);
// Converts AppState.currentLon and currentLat in place to the Tokyo datum.
void convertToTokyoDatum(void);
// The same conversion of any world-datum position, in arc-milliseconds:
//   Tokyo lat = lat * DATUM_LAT_FROM_LAT - lon * DATUM_LAT_FROM_LON - DATUM_LAT_OFFSET
//   Tokyo lon = lat * DATUM_LON_FROM_LAT + lon * DATUM_LON_FROM_LON - DATUM_LON_OFFSET
// one operation at a time, truncated toward zero into the LONG range.
void tokyoDatumOf(LONG lon, LONG lat, LONG* tokyoLon, LONG* tokyoLat);
// Lat = LAT + 0.00010696 LAT - 0.000017467 LON - 0.0046020 degrees, and
// Lon = LON + 0.000046047 LAT + 0.000083049 LON - 0.010041 degrees, in
// arc-milliseconds.
const double DATUM_LAT_FROM_LAT = 1.00010696;
const double DATUM_LAT_FROM_LON = 1.7467e-05;
const double DATUM_LAT_OFFSET = 16567.2;
const double DATUM_LON_FROM_LAT = 4.6047e-05;
const double DATUM_LON_FROM_LON = 1.000083049;
const double DATUM_LON_OFFSET = 36147.6;

#endif
