// screen_png.h - the device's screen as PNG bytes in memory, for the page
// (no file and no event, unlike a screenshot step).
#ifndef VTALARM_SIM_SERVE_SCREEN_PNG_H
#define VTALARM_SIM_SERVE_SCREEN_PNG_H

#include <string>

namespace sim {

// The whole screen, 8-bit RGB, fast compression. Call on the device thread.
std::string screenPng();

}  // namespace sim

#endif
