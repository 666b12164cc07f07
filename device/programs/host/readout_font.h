// readout_font.h - the stand-in host's read-out font on its own: the glyph
// bitmaps of its three read-out layouts, their ink colours and advances,
// drawn through a set-pixel callback. It needs nothing of the device, so
// the simulated host and the Win32 stand-in host draw the read-outs from
// this one table.
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_READOUT_FONT_H
#define VTALARM_DEVICE_PROGRAMS_HOST_READOUT_FONT_H

#include <windows.h>

#include <string>

namespace host {

// The read-out layouts: scale 1, and layouts "a" and "b" at scale 2.
enum class ReadoutFontLayout { SCALE1, LAYOUT_A, LAYOUT_B };

// Receives one pixel of the text in screen coordinates.
using SetPixelFn = void (*)(void* context, int x, int y, COLORREF colour);

// Pixels stored straight into a buffer of width x height colours, row
// after row, each kept as colour & storedBits; points off it are left out.
struct ReadoutPixels {
  COLORREF* pixels = nullptr;
  int width = 0;
  int height = 0;
  COLORREF storedBits = 0xFFFFFF;
};

struct ReadoutPen {
  ReadoutFontLayout layout = ReadoutFontLayout::SCALE1;
  bool smooth = false;       // the ClearType look: grey ink, never exactly black
  POINT keepClear{-1, -1};   // a pixel smoothed text leaves untouched (the reader's reference)
  SetPixelFn setPixel = nullptr;
  void* context = nullptr;
  ReadoutPixels direct;      // used instead of setPixel when its pixels are set
};

// Draws text with its first cell's origin at (x, y) through the pen's
// setPixel or into its direct pixels; characters without a glyph are blank
// cells as wide as a digit.
void drawReadoutGlyphs(const ReadoutPen& pen, int x, int y, const std::u16string& text);

}  // namespace host

#endif
