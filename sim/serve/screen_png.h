// screen_png.h - a copy of the device's screen as PNG bytes in memory, for
// the page (no file and no event, unlike a screenshot step).
#ifndef VTALARM_SIM_SERVE_SCREEN_PNG_H
#define VTALARM_SIM_SERVE_SCREEN_PNG_H

#include <windows.h>

#include <string>
#include <vector>

namespace sim {

// pixels: width * height colours as the screen stores them (red in the
// lowest byte), row-major. Gives 8-bit RGB PNG bytes at fast compression,
// or "" when libpng fails. Touches nothing of the device, so any thread may
// call it.
std::string pixelsPng(const std::vector<COLORREF>& pixels, int width, int height);

}  // namespace sim

#endif
