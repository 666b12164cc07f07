// glyph_reader.h - reading a coordinate read-out of the host's screen.
#ifndef VTALARM_POSITION_GLYPH_READER_H
#define VTALARM_POSITION_GLYPH_READER_H

#include <windows.h>

// Arc-milliseconds read at (x, y) of AppState.targetDC, or 0.
LONG readCoordinate(int x, int y);

#endif
