// selection.h - the selected point: its coordinates in the label, and
// handing it back to the host.
#ifndef VTALARM_POINTS_SELECTION_H
#define VTALARM_POINTS_SELECTION_H

#include <windows.h>

void showSelectedCoordinates(void);
void offerSelectedPoint(void);
void closeHost(void);
void startHost(LONG longitude, LONG latitude, int mode);

#endif
