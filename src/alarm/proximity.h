// proximity.h - distances to the points and threshold crossings.
#ifndef VTALARM_ALARM_PROXIMITY_H
#define VTALARM_ALARM_PROXIMITY_H

#include <windows.h>

// One pass over the point list: distances, crossings, alert text, sound and
// the start of the banner countdown.
void evaluateProximity(void);

// The proximity distance between two positions in arc-milliseconds, in the
// unit of the alarm's thresholds (about a tenth of a metre).
LONG proximityDistance(LONG fromLon, LONG fromLat, LONG toLon, LONG toLat);

#endif
