// glyph_reader.cpp - the coordinate glyph reader.
#include "position/glyph_reader.h"

LONG readCoordinate(int, int) { return 0; }
