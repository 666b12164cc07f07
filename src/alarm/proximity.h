// proximity.h - distances to the points and threshold crossings.
#ifndef VTALARM_ALARM_PROXIMITY_H
#define VTALARM_ALARM_PROXIMITY_H

void evaluateProximity(void);

#endif
