// monitor_tick.h - the once-a-second monitor tick.
#ifndef VTALARM_APP_MONITOR_TICK_H
#define VTALARM_APP_MONITOR_TICK_H

#define MONITOR_TIMER_ID 32612
#define MONITOR_PERIOD_MS 998

void monitorTick(void);

#endif
