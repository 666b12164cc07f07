// power_watch.h - switching the device off when external power goes.
#ifndef VTALARM_HOST_CONTROL_POWER_WATCH_H
#define VTALARM_HOST_CONTROL_POWER_WATCH_H

void powerWatch(void);
void pressPowerOff(void);

#endif
