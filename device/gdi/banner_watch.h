// banner_watch.h - turns what a program paints straight onto the screen
// into the event `banner` {text, style, rect}: text drawn with DrawTextW on
// a device context of the whole screen (GetDC(NULL)) right after a
// Rectangle on the same device context is a banner. `rect` is that
// rectangle [left, top, right, bottom] in screen coordinates; `style` is 1
// when it was filled red (0x0000FF) and 0 for any other fill.
//
// "Right after" means no other drawing call in between anywhere on the
// device: a Rectangle, FillRect or DrawTextW on any device context ends the
// watch for the rectangle before it. Selecting objects, creating fonts and
// setting colours or modes do not draw and leave it alone. A rectangle
// drawn with the null brush has no fill and starts no watch.
#ifndef VTALARM_DEVICE_GDI_BANNER_WATCH_H
#define VTALARM_DEVICE_GDI_BANNER_WATCH_H

#include <windows.h>

#include <cstddef>

#include "gdi/gdi_state.h"

namespace dev::gdi {

// Told by Rectangle after it drew; brush is the selected brush (or null).
void noteRectangle(HDC dc, const Dc& d, const RECT& rect, const GdiObject* brush);
// Told by every other drawing call except DrawTextW.
void noteOtherDrawing();
// Told by DrawTextW before it draws.
void noteText(HDC dc, const Dc& d, const WCHAR* text, size_t length);

}  // namespace dev::gdi

#endif
