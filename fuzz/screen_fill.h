// screen_fill.h - the host's read-out area of the screen filled from fuzz
// input, for the targets that read it: a bitmap (one bit a pixel) or a
// glyph script that draws exactly the pixels the current sampling mode
// reads.
#ifndef VTALARM_FUZZ_SCREEN_FILL_H
#define VTALARM_FUZZ_SCREEN_FILL_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline constexpr COLORREF READOUT_BACKGROUND = 0xFFFFFF;

struct ScreenArea {
  int left, top, width, height;
};
// Around both read-outs at scale 1 and 2 (index scale - 1), in both read
// phases, wide enough for the longest glyph script.
extern const ScreenArea READOUT_AREAS[2];

struct Origin {
  int x, y;
};
// The origins the monitor tick reads at, for AppState's scale and phase.
Origin lonOrigin();
Origin latOrigin();

// Paints both read-out areas with the background.
void clearReadoutAreas();
// Fills an area row by row, one bit a pixel: 1 ink, 0 background; bits
// past the input are background.
void fillBitmap(const ScreenArea& area, const uint8_t* bits, size_t size, COLORREF ink);
// Draws glyphs from script[at] on at origin in the mode AppState selects,
// until a byte 0xFF or the end: 0 to 12 are "1" to "9", "0", degree, prime
// and point; any other byte draws a cell of noise from the next three
// bytes. Gives the position behind what it used.
size_t drawGlyphScript(const uint8_t* script, size_t size, size_t at, Origin origin, COLORREF ink);

}  // namespace fuzzsupport

#endif
