// datum.cpp - the host's datum flag and the conversion.
#include "position/datum.h"

WORD readDatumFlag(void) { return 0; }
void convertToTokyoDatum(void) {}
