// host_glyphs.cpp - the stand-in host's read-outs drawn into the device's
// framebuffer with the read-out font of readout_font.cpp, in the current
// layout, smoothed when the device has the ClearType key.
//
// Without the ClearType key the font's ink is exactly black; with it the
// text is smoothed in greys that are never exactly black. So a reader that
// takes only exact black for ink sees the black text and nothing of the
// smoothed one, while a reader that takes anything unlike the background
// for ink sees the smoothed text, and the black one as well except for the
// single 'x' pixel of "7" at scale 1 (and a longitude whose first glyph
// inks the corner that such a reader compares against, which smoothed text
// always leaves clear). Only the pixels of the bitmaps are ever inked, so the
// columns a layout leaves empty stay background; that is what lets a reader
// that looks at the other layout's places find nothing there.
#include <windows.h>

#include "gdi/screen.h"
#include "programs/host/host.h"
#include "programs/host/readout_font.h"

namespace host {

void drawReadoutTexts(const ReadoutLayout& layout, const std::u16string& lon, const std::u16string& lat) {
  ReadoutPen pen;
  pen.layout = layout.scale == 1      ? ReadoutFontLayout::SCALE1
               : layout.name == "b" ? ReadoutFontLayout::LAYOUT_B
                                      : ReadoutFontLayout::LAYOUT_A;
  pen.smooth = clearTypeOn();
  // Smoothed text never covers the pixel that a reader compares against.
  pen.keepClear = layout.reference;
  dev::PixelWriter writer = dev::pixelWriter();
  pen.direct.pixels = writer.pixels;
  pen.direct.width = writer.width;
  pen.direct.height = writer.height;
  pen.direct.storedBits = writer.storedBits;
  drawReadoutGlyphs(pen, layout.lon.x, layout.lon.y, lon);
  drawReadoutGlyphs(pen, layout.lat.x, layout.lat.y, lat);
}

}  // namespace host
