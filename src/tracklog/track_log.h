// track_log.h - the CSV track log.
#ifndef VTALARM_TRACKLOG_TRACK_LOG_H
#define VTALARM_TRACKLOG_TRACK_LOG_H

void toggleTrackLog(void);
void writeTrackLogLine(void);

#endif
