// proximity.cpp - the proximity pass.
#include "alarm/proximity.h"

void evaluateProximity(void) {}
