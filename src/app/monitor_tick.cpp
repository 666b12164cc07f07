// monitor_tick.cpp - the monitor tick: the per-second stages in their order.
#include "app/monitor_tick.h"

void monitorTick(void) {}
