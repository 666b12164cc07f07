// selection.cpp - point selection and the hand-off to the host.
#include "points/selection.h"

void showSelectedCoordinates(void) {}
void offerSelectedPoint(void) {}
void closeHost(void) {}
void startHost(LONG, LONG, int) {}
