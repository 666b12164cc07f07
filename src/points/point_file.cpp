// point_file.cpp - the file dialog and the custom information file reader.
#include "points/point_file.h"

void openPointFile(void) {}
void loadPointFile(void) {}
