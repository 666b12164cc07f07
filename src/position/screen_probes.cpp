// screen_probes.cpp - the bottom-bar and indicator probes.
#include "position/screen_probes.h"

int bottomBarMissing(void) { return 1; }
bool indicatorLit(void) { return false; }
