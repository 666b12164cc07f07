// text.h - text on the device's screen for the device's own code: one
// fixed-pitch Japanese face found through fontconfig, rendered by FreeType
// without antialiasing, so every text pixel is exactly the text colour.
//
// Sizes are cell heights in pixels (the line height; a positive lfHeight
// of a logical font means the same); 0 or less takes the default height.
// The pitch is fixed: a full-width character is exactly two half-width
// cells wide.
#ifndef VTALARM_DEVICE_GDI_TEXT_H
#define VTALARM_DEVICE_GDI_TEXT_H

#include <windows.h>

#include <filesystem>
#include <string>

namespace dev {

// The cell height of the system font and of a logical font whose lfHeight
// is 0: 12 pixels on a screen narrower than 480 pixels, 24 on a larger one.
int defaultTextHeight();

// The cell height a logical font is drawn with: lfHeight > 0 is the cell
// height, lfHeight < 0 the character (em) height, 0 the default; the result
// is clamped to 1..MAX_TEXT_HEIGHT.
int fontCellHeight(const LOGFONTW& font);
constexpr int MAX_TEXT_HEIGHT = 512;

// Width in pixels of one line of text drawn at a cell height (line breaks
// are not interpreted here).
int textWidth(std::u16string_view text, int pixelHeight, bool bold = false);

// Draws text into box, in screen coordinates, exactly as DrawTextW would
// through a device context whose clip is `clip`: format takes DT_LEFT,
// DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER with DT_SINGLELINE, DT_NOCLIP.
// Without DT_SINGLELINE, CR, LF and CR LF start a new line. background
// CLR_INVALID leaves the cells as they are; any other value fills them
// first. Returns the text height (with DT_VCENTER: the offset from
// box.top to the bottom of the text).
int drawScreenText(const RECT& clip, const RECT& box, std::u16string_view text, int pixelHeight,
                   COLORREF colour, UINT format, COLORREF background = CLR_INVALID, bool bold = false);

// The font file in use. Throws std::runtime_error, saying what to install,
// when fontconfig knows no font that covers Japanese.
std::filesystem::path textFontFile();

}  // namespace dev

#endif
