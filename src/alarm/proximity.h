// proximity.h - distances to the points and threshold crossings.
#ifndef VTALARM_ALARM_PROXIMITY_H
#define VTALARM_ALARM_PROXIMITY_H

#include <windows.h>

// The pass looks at the first this many rows of the list only; a later row
// never alarms.
const LRESULT MAX_EVALUATED_ROWS = 300;

// One pass over the point list: distances, crossings, alert text, sound and
// the start of the banner countdown.
void evaluateProximity(void);

// The proximity distance between two positions in arc-milliseconds, in the
// unit of the alarm's thresholds (about a tenth of a metre):
//   sqrt((dLat * PROXIMITY_LAT_SCALE)^2 + (dLon * PROXIMITY_LON_SCALE)^2)
//     * PROXIMITY_DISTANCE_SCALE, truncated.
LONG proximityDistance(LONG fromLon, LONG fromLat, LONG toLon, LONG toLat);
const double PROXIMITY_LON_SCALE = 1.03;
const double PROXIMITY_LAT_SCALE = 1.1363636363636362;
const double PROXIMITY_DISTANCE_SCALE = 0.24390243902439027;

#endif
