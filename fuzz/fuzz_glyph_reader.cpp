// fuzz_glyph_reader.cpp - the coordinate glyph reader on screens filled
// from the input, in every sampling mode.
//
// Input: a control byte, then the screen.
//   bit 0     scale 2 (else 1)
//   bit 1     no ClearType key (clearTypeKeyMissing nonzero)
//   bit 2     read phase 1
//   bit 3     ink is a very dark grey instead of black
//   bit 4     also read at an origin taken from the next eight bytes
//   bit 5     the screen is a glyph script instead of a bitmap (see
//             screen_fill.h), drawn at the longitude origin, then after a
//             byte 0xFF at the latitude origin, exactly where the mode
//             samples them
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
#include "screen_fill.h"

namespace {

using fuzzsupport::latOrigin;
using fuzzsupport::lonOrigin;

constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 640;
constexpr COLORREF DARK_GREY = 0x080808;
constexpr int MAX_CELLS = READOUT_MAX_CHARS + 1;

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
    fuzzsupport::clearReadoutAreas();
    if (control & 0x20) {
      size_t at = fuzzsupport::drawGlyphScript(rest, restSize, 0, lonOrigin(), ink);
      fuzzsupport::drawGlyphScript(rest, restSize, at, latOrigin(), ink);
    } else {
      fuzzsupport::fillBitmap(fuzzsupport::READOUT_AREAS[AppState.scale - 1], rest, restSize, ink);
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
