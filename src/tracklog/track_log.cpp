// track_log.cpp - switching the log and writing its lines.
#include "tracklog/track_log.h"

void toggleTrackLog(void) {}
void writeTrackLogLine(void) {}
