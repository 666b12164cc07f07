// datum.h - world datum to Tokyo datum conversion of the current position.
#ifndef VTALARM_POSITION_DATUM_H
#define VTALARM_POSITION_DATUM_H

#include <windows.h>

// The host's datum flag: the low 16 bits of its "LATWORLD" value, 1 when
// its read-outs show world-datum coordinates; 0 when it cannot be read.
WORD readDatumFlag(void);
// Converts AppState.currentLon and currentLat in place to the Tokyo datum.
void convertToTokyoDatum(void);
// The same conversion of any world-datum position, in arc-milliseconds.
void tokyoDatumOf(LONG lon, LONG lat, LONG* tokyoLon, LONG* tokyoLat);

#endif
