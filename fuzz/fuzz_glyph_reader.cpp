// fuzz_glyph_reader.cpp - the coordinate glyph reader on screens filled
// from the input, in every sampling mode.
//
// Input: a control byte, then the screen.
//   bit 0     scale 2 (else 1)
//   bit 1     no ClearType key (clearTypeKeyMissing nonzero)
//   bit 2     read phase 1
//   bit 3     ink is a very dark grey instead of black
//   bit 4     also read at an origin taken from the next eight bytes
//   bit 5     the screen is a glyph script instead of a bitmap: bytes are
//             glyphs ("1" to "9", "0", degree, prime, point for 0 to 12;
//             anything else draws a cell of noise from the next two bytes)
//             drawn at the longitude origin, then after a byte 0xFF at the
//             latitude origin, exactly where the mode samples them
//   bit 6     the rest is also given to readoutTextValue as UTF-16 text
// A bitmap fills the area around the read-outs one bit per pixel (1 ink,
// 0 background), row by row.
//
// Besides the sanitizers the reader must keep its bound: no read samples
// more than thirteen cells.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "gdi/screen.h"
#include "harness.h"
#include "position/glyph_patterns.h"
#include "position/glyph_reader.h"

namespace {

constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 640;
constexpr COLORREF BACKGROUND = 0xFFFFFF;
constexpr COLORREF DARK_GREY = 0x080808;
constexpr int MAX_CELLS = READOUT_MAX_CHARS + 1;

struct Area {
  int left, top, width, height;
};
// Around both read-outs at each scale, in both read phases, wide enough
// for the longest glyph script. Nothing else of the screen is drawn.
constexpr Area AREAS[2] = {{30, 28, 136, 32}, {62, 58, 208, 40}};

struct Origin {
  int x, y;
};

Origin lonOrigin() { return AppState.scale == 1 ? Origin{35, 30} : Origin{68, 60 + AppState.readPhase}; }
Origin latOrigin() {
  int p = AppState.readPhase;
  return AppState.scale == 1 ? Origin{38, 42} : Origin{72 + p, 76 + 3 * p};
}

void fillBitmap(const Area& area, const uint8_t* bits, size_t size, COLORREF ink) {
  size_t n = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x, ++n) {
      bool on = n / 8 < size && (bits[n / 8] >> (n % 8) & 1);
      dev::setScreenPixel(area.left + x, area.top + y, on ? ink : BACKGROUND);
    }
}

// Draws one cell of the mode at (cx, y): the sampled pixels of bit string
// `bits` (ink for '1'), the others left as they are.
void drawCell(const GlyphMode& mode, int cx, int y, const char* bits, COLORREF ink) {
  for (int k = 0; bits[k] != 0 && k < 2 * mode.rowCount; ++k) {
    bool first = k < mode.rowCount;
    int px = cx + (first ? mode.firstColumn : mode.secondColumn);
    int py = y + (first ? mode.firstRow + k : mode.secondRow + k - mode.rowCount);
    dev::setScreenPixel(px, py, bits[k] == '1' ? ink : BACKGROUND);
  }
}

int advanceOf(const GlyphMode& mode, WCHAR c) {
  if (c == DEGREE_SIGN) return mode.degreeAdvance;
  if (c == PRIME_SIGN) return mode.primeAdvance;
  if (c == POINT_SIGN) return mode.pointAdvance;
  return mode.digitAdvance;
}

// Draws glyphs from script at origin until a byte 0xFF or the end; gives
// the position behind what it used.
size_t drawScript(const uint8_t* script, size_t size, size_t at, Origin origin, COLORREF ink) {
  int modeIndex = glyphModeNumber() - 1;
  const GlyphMode& mode = GLYPH_MODES[modeIndex];
  int cx = origin.x;
  for (int cells = 0; at < size && script[at] != 0xFF && cells < MAX_CELLS + 2; ++cells) {
    uint8_t glyph = script[at++];
    if (glyph < GLYPH_COUNT) {
      drawCell(mode, cx, origin.y, GLYPH_PATTERNS[glyph].bits[modeIndex], ink);
      cx += advanceOf(mode, GLYPH_PATTERNS[glyph].character);
    } else {
      char noise[2 * GLYPH_MAX_BITS + 1];
      uint32_t word = 0;
      for (int i = 0; i < 3 && at < size; ++i) word |= static_cast<uint32_t>(script[at++]) << (8 * i);
      int n = 2 * mode.rowCount;
      for (int k = 0; k < n; ++k) noise[k] = (word >> k & 1) ? '1' : '0';
      noise[n] = 0;
      drawCell(mode, cx, origin.y, noise, ink);
      cx += mode.digitAdvance;
    }
  }
  return at < size ? at + 1 : at;
}

void readAndCheck(int x, int y) {
  uint64_t before = dev::getPixelCalls();
  readCoordinate(x, y);
  uint64_t reads = dev::getPixelCalls() - before;
  if (reads > static_cast<uint64_t>(MAX_CELLS * 2 * GLYPH_MAX_BITS)) {
    std::fprintf(stderr, "a read at (%d, %d) took %llu pixels\n", x, y, static_cast<unsigned long long>(reads));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::device(SCREEN_WIDTH, SCREEN_HEIGHT);
  fuzzsupport::InputReader in(data, size);
  uint8_t control = in.byte();
  int x = 0, y = 0;
  if (control & 0x10) {
    x = static_cast<int>(in.word());
    y = static_cast<int>(in.word());
  }
  const uint8_t* rest = in.rest();
  size_t restSize = in.restSize();
  fuzzsupport::runAsProgram([&] {
    resetAppState();
    AppState.scale = (control & 0x01) ? 2 : 1;
    AppState.clearTypeKeyMissing = (control & 0x02) ? ERROR_FILE_NOT_FOUND : 0;
    AppState.readPhase = (control & 0x04) ? 1 : 0;
    COLORREF ink = (control & 0x08) ? DARK_GREY : 0;
    for (const Area& a : AREAS) dev::fillScreenRect(RECT{a.left, a.top, a.left + a.width, a.top + a.height}, BACKGROUND);
    if (control & 0x20) {
      size_t at = drawScript(rest, restSize, 0, lonOrigin(), ink);
      drawScript(rest, restSize, at, latOrigin(), ink);
    } else {
      fillBitmap(AREAS[AppState.scale - 1], rest, restSize, ink);
    }
    AppState.targetWindow = nullptr;
    AppState.targetDC = GetDC(nullptr);
    readAndCheck(lonOrigin().x, lonOrigin().y);
    readAndCheck(latOrigin().x, latOrigin().y);
    if (control & 0x10) readAndCheck(x, y);
    ReleaseDC(nullptr, AppState.targetDC);
    if (control & 0x40) {
      std::u16string text = fuzzsupport::unitsOf(rest, restSize);
      readoutTextValue(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()));
    }
  });
  return 0;
}
