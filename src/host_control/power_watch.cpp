// power_watch.cpp - the external power watch.
#include "host_control/power_watch.h"

void powerWatch(void) {}
void pressPowerOff(void) {}
