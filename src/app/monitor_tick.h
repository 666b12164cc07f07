// monitor_tick.h - the once-a-second monitor tick.
#ifndef VTALARM_APP_MONITOR_TICK_H
#define VTALARM_APP_MONITOR_TICK_H

#define MONITOR_TIMER_ID 32612
#define MONITOR_PERIOD_MS 998

// One tick: power watch, the coordinate reads and, when both succeed, the
// datum, key option, label, proximity, banner and track log stages; on a
// failed read the read phase flips and the keyboard hook goes.
void monitorTick(void);

// Nonzero while a tick runs. A message box opened inside a tick (a failed
// keyboard hook) keeps dispatching messages; code that runs meanwhile, such
// as the knob scan of the key option, must then leave AppState.targetWindow
// and targetDC alone, because the suspended tick still uses them.
int monitorTickRunning(void);

// True when both coordinates of this tick were read (both non-zero).
int tickSucceeded(void);

#endif
