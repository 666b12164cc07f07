// glyph_reader.h - reading a coordinate read-out of the host's screen.
#ifndef VTALARM_POSITION_GLYPH_READER_H
#define VTALARM_POSITION_GLYPH_READER_H

#include <windows.h>

// Arc-milliseconds read at (x, y) of AppState.targetDC, or 0.
LONG readCoordinate(int x, int y);

// The sampling mode (1 to 6) that AppState's scale, ClearType flag and
// read phase select.
int glyphModeNumber(void);

// The value of a read-out text of `length` characters (degrees, minutes,
// seconds and hundredths split at the first degree sign, prime and point),
// or 0 when the degrees are not two or three characters long.
LONG readoutTextValue(const WCHAR* text, int length);

#endif
