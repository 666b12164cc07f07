// glyph_patterns.h - the fixed knowledge the coordinate glyph reader has of
// the host's read-outs: the six sampling modes (which pixels of a character
// cell are read, how ink is told from background, how far the cell origin
// moves) and the table of glyph bit patterns, one column per mode.
#ifndef VTALARM_POSITION_GLYPH_PATTERNS_H
#define VTALARM_POSITION_GLYPH_PATTERNS_H

#include <windows.h>

#define GLYPH_MODE_COUNT 6
#define GLYPH_COUNT 13
#define GLYPH_MAX_BITS 18
#define READOUT_MAX_CHARS 12

// One sampling mode. A cell at origin (cx, y) is read as two runs of
// pixels: column cx + firstColumn, rows y + firstRow onwards, then column
// cx + secondColumn, rows y + secondRow onwards, each run rowCount long,
// top to bottom.
struct GlyphMode {
  int firstColumn;
  int firstRow;
  int secondColumn;
  int secondRow;
  int rowCount;
  int exactBlack;      // 1: ink is a colour of exactly 0; 0: ink differs from the reference pixel
  int referenceX;      // reference pixel (modes with exactBlack 0)
  int referenceY;
  int digitAdvance;    // advance of the cell origin after a recognised character
  int degreeAdvance;
  int primeAdvance;
  int pointAdvance;
};

// One glyph: its character and its bit pattern in each mode. A pattern
// matches a cell whose bit string begins with it; every pattern but the
// seven-bit "." of mode 2 is as long as the mode's bit string, so that one
// alone matches on its first column only.
struct GlyphPattern {
  WCHAR character;
  const char* bits[GLYPH_MODE_COUNT];
};

// Modes 1 to 6 at indexes 0 to 5.
extern const GlyphMode GLYPH_MODES[GLYPH_MODE_COUNT];
// In the order the glyphs are tried: "1" to "9", "0", degree, prime, point.
extern const GlyphPattern GLYPH_PATTERNS[GLYPH_COUNT];

#define DEGREE_SIGN 0x00B0
#define PRIME_SIGN 0x2032
#define POINT_SIGN 0x002E

#endif
