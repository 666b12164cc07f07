// screen_probes.h - the host's bottom bar and indicator, read from pixels.
#ifndef VTALARM_POSITION_SCREEN_PROBES_H
#define VTALARM_POSITION_SCREEN_PROBES_H

int bottomBarMissing(void);
bool indicatorLit(void);

#endif
