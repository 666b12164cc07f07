// glyph_reader.cpp - the coordinate glyph reader: samples the character
// cells of one read-out with GetPixel on AppState.targetDC, matches each
// cell's bit string against the glyph patterns and turns the text into
// arc-milliseconds.
//
// Arithmetic: the host's text can be worth more than a signed 32-bit value
// holds (about 596.5 degrees), and then the result wraps around as 32-bit
// two's complement. Every sum and product is therefore done on unsigned
// 32-bit values, where wrapping is defined, and converted back at the end
// without relying on an out-of-range conversion. Field digits accumulate
// the same way. Pixel positions are offset the same way too, so an origin
// near the end of the int range reads far-away points (outside the device
// context, so background) instead of overflowing.
#include "position/glyph_reader.h"

#include "app/app_state.h"
#include "position/glyph_patterns.h"

namespace {

const DWORD ARC_MS_PER_HUNDREDTH = 10;

// a + b as the platform's 32-bit wrap-around would give it.
int offsetCoordinate(int a, int b) {
  DWORD sum = static_cast<DWORD>(a) + static_cast<DWORD>(b);
  if (sum <= 0x7FFFFFFFu) return static_cast<int>(sum);
  return -static_cast<int>(0xFFFFFFFFu - sum) - 1;
}

LONG wrapToLong(DWORD value) {
  if (value <= 0x7FFFFFFFu) return static_cast<LONG>(value);
  return -static_cast<LONG>(0xFFFFFFFFu - value) - 1;
}

// Appends the bits of one run of pixels to bits, from position `at`.
int sampleRun(const GlyphMode& mode, int column, int top, char* bits, int at) {
  HDC dc = AppState.targetDC;
  for (int row = 0; row < mode.rowCount; ++row) {
    int y = offsetCoordinate(top, row);
    COLORREF colour = GetPixel(dc, column, y);
    int ink;
    if (mode.exactBlack) {
      ink = colour == 0;
    } else {
      // The reference is read again for every pixel: whatever it shows
      // at that moment is background.
      ink = colour != GetPixel(dc, mode.referenceX, mode.referenceY);
    }
    bits[at++] = ink ? '1' : '0';
  }
  return at;
}

// True when bits begin with pattern; most patterns fail on a first few
// bits, so the compare stops at the first difference.
int beginsWith(const char* bits, const char* pattern) {
  for (; *pattern; ++bits, ++pattern)
    if (*bits != *pattern) return 0;
  return 1;
}

// The glyph whose pattern the cell's bits begin with, or null.
const GlyphPattern* matchCell(int modeIndex, const char* bits) {
  for (int i = 0; i < GLYPH_COUNT; ++i)
    if (beginsWith(bits, GLYPH_PATTERNS[i].bits[modeIndex])) return &GLYPH_PATTERNS[i];
  return 0;
}

int advanceOf(const GlyphMode& mode, WCHAR c) {
  if (c == DEGREE_SIGN) return mode.degreeAdvance;
  if (c == PRIME_SIGN) return mode.primeAdvance;
  if (c == POINT_SIGN) return mode.pointAdvance;
  return mode.digitAdvance;
}

// Position of the first c in text, or length when there is none.
int firstIndexOf(const WCHAR* text, int length, WCHAR c) {
  for (int i = 0; i < length; ++i)
    if (text[i] == c) return i;
  return length;
}

// The number formed by the leading digits of text[from, to); 0 when the
// field is empty or does not begin with a digit.
DWORD fieldValue(const WCHAR* text, int from, int to) {
  DWORD value = 0;
  for (int i = from; i < to && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

int glyphModeNumber(void) {
  int noClearType = AppState.clearTypeKeyMissing != 0;
  if (AppState.scale == 1) return noClearType ? 1 : 2;
  if (AppState.readPhase == 1) return noClearType ? 3 : 4;
  return noClearType ? 5 : 6;
}

LONG readoutTextValue(const WCHAR* text, int length) {
  int d = firstIndexOf(text, length, DEGREE_SIGN);
  int m = firstIndexOf(text, length, PRIME_SIGN);
  int p = firstIndexOf(text, length, POINT_SIGN);
  if (d != 2 && d != 3) return 0;
  DWORD degrees = fieldValue(text, 0, d);
  DWORD minutes = fieldValue(text, d + 1, m);
  DWORD seconds = fieldValue(text, m + 1, p);
  DWORD hundredths = fieldValue(text, p + 1, length);
  DWORD value = (((degrees * 60 + minutes) * 60 + seconds) * 100 + hundredths) * ARC_MS_PER_HUNDREDTH;
  return wrapToLong(value);
}

LONG readCoordinate(int x, int y) {
  int modeIndex = glyphModeNumber() - 1;
  const GlyphMode& mode = GLYPH_MODES[modeIndex];
  WCHAR text[READOUT_MAX_CHARS + 1];
  int length = 0;
  int cx = x;
  for (;;) {
    char bits[GLYPH_MAX_BITS + 1];
    int at = sampleRun(mode, offsetCoordinate(cx, mode.firstColumn), offsetCoordinate(y, mode.firstRow), bits, 0);
    at = sampleRun(mode, offsetCoordinate(cx, mode.secondColumn), offsetCoordinate(y, mode.secondRow), bits, at);
    bits[at] = 0;
    const GlyphPattern* glyph = matchCell(modeIndex, bits);
    if (!glyph) break;
    if (length == READOUT_MAX_CHARS) return 0;  // a thirteenth character
    text[length++] = glyph->character;
    cx = offsetCoordinate(cx, advanceOf(mode, glyph->character));
  }
  text[length] = 0;
  return readoutTextValue(text, length);
}
