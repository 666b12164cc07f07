// screen_fill.cpp - see screen_fill.h.
#include "screen_fill.h"

#include "app/app_state.h"
#include "gdi/screen.h"
#include "position/glyph_patterns.h"
#include "position/glyph_reader.h"
#include "programs/host/host_contract.h"

namespace fuzzsupport {

namespace {

// Lets a script run three cells past the longest read-out; a higher value also needs wider
// READOUT_AREAS.
constexpr int MAX_SCRIPT_CELLS = READOUT_MAX_CHARS + 3;

// Draws one cell of the mode at (cx, y): the sampled pixels of bit string
// `bits` (ink for '1'), the others left as they are.
void drawCell(const GlyphMode& mode, int cx, int y, const char* bits, COLORREF ink) {
  // The string holds the first column's rows, then the second column's. With a rowCount of 8, k =
  // 7 is the last row of the first column and k = 8 is secondRow itself. A shorter string ends the
  // drawing early.
  for (int k = 0; bits[k] != 0 && k < 2 * mode.rowCount; ++k) {
    bool first = k < mode.rowCount;
    int px = cx + (first ? mode.firstColumn : mode.secondColumn);
    int py = y + (first ? mode.firstRow + k : mode.secondRow + k - mode.rowCount);
    dev::setScreenPixel(px, py, bits[k] == '1' ? ink : READOUT_BACKGROUND);
  }
}

int advanceOf(const GlyphMode& mode, WCHAR c) {
  if (c == DEGREE_SIGN) return mode.degreeAdvance;
  if (c == PRIME_SIGN) return mode.primeAdvance;
  if (c == POINT_SIGN) return mode.pointAdvance;
  return mode.digitAdvance;
}

}  // namespace

const ScreenArea READOUT_AREAS[2] = {{30, 28, 136, 32}, {62, 58, 208, 40}};

// Where the host draws the read-out that the tool's scale and read phase
// look for (phase 1 is the host's layout "b").
Origin lonOrigin() {
  // Reads AppState at the moment of the call, so scale and readPhase must be set before.
  POINT p = hostcontract::readoutPlaces(AppState.scale, AppState.readPhase == 1).lon;
  return Origin{p.x, p.y};
}

Origin latOrigin() {
  POINT p = hostcontract::readoutPlaces(AppState.scale, AppState.readPhase == 1).lat;
  return Origin{p.x, p.y};
}

// Clears the areas of both scales, so that ink drawn earlier at the other scale does not stay.
void clearReadoutAreas() {
  for (const ScreenArea& a : READOUT_AREAS)
    dev::fillScreenRect(RECT{a.left, a.top, a.left + a.width, a.top + a.height}, READOUT_BACKGROUND);
}

void fillBitmap(const ScreenArea& area, const uint8_t* bits, size_t size, COLORREF ink) {
  size_t n = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x, ++n) {
      // Bits are taken lowest first and rows run on without padding: in an area 136 wide, x = 3, y
      // = 1 is n = 139, bit 3 of byte 17. The size test comes first so that nothing is read past
      // the input.
      bool on = n / 8 < size && (bits[n / 8] >> (n % 8) & 1);
      dev::setScreenPixel(area.left + x, area.top + y, on ? ink : READOUT_BACKGROUND);
    }
}

size_t drawGlyphScript(const uint8_t* script, size_t size, size_t at, Origin origin, COLORREF ink) {
  // The mode number counts from 1. The same index must pick the mode and the glyph's bits, since
  // the bits follow that mode's columns and rows.
  int modeIndex = glyphModeNumber() - 1;
  const GlyphMode& mode = GLYPH_MODES[modeIndex];
  int cx = origin.x;
  for (int cells = 0; at < size && script[at] != 0xFF && cells < MAX_SCRIPT_CELLS; ++cells) {
    uint8_t glyph = script[at++];
    if (glyph < GLYPH_COUNT) {
      drawCell(mode, cx, origin.y, GLYPH_PATTERNS[glyph].bits[modeIndex], ink);
      cx += advanceOf(mode, GLYPH_PATTERNS[glyph].character);
      continue;
    }
    char noise[2 * GLYPH_MAX_BITS + 1];
    uint32_t word = 0;
    // Input that ends here leaves the missing bytes zero, which draws background.
    for (int i = 0; i < 3 && at < size; ++i) word |= static_cast<uint32_t>(script[at++]) << (8 * i);
    int n = 2 * mode.rowCount;
    for (int k = 0; k < n; ++k) noise[k] = (word >> k & 1) ? '1' : '0';
    noise[n] = 0;
    drawCell(mode, cx, origin.y, noise, ink);
    cx += mode.digitAdvance;
  }
  // Steps over the 0xFF, so that the next script can start at the position returned.
  return at < size ? at + 1 : at;
}

}  // namespace fuzzsupport
