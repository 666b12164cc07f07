// datum.h - world datum to Tokyo datum conversion of the current position.
#ifndef VTALARM_POSITION_DATUM_H
#define VTALARM_POSITION_DATUM_H

#include <windows.h>

WORD readDatumFlag(void);
void convertToTokyoDatum(void);

#endif
