// ticker.h - a tiny native test program: one window and a 998 ms timer;
// each tick emits the event `tick` {"count": n}. Closing its window ends it
// with exit code 0. The runner and the device benchmarks use it to check
// the message loop and the clock without the tool.
#ifndef VTALARM_DEVICE_PROGRAMS_TICKER_H
#define VTALARM_DEVICE_PROGRAMS_TICKER_H

namespace dev {

inline constexpr const char* TICKER_PROGRAM = "ticker";
inline constexpr const char16_t* TICKER_FILE_NAME = u"ticker.exe";  // matched case-insensitively
inline constexpr const char16_t* TICKER_WINDOW_CLASS = u"Ticker";
inline constexpr unsigned TICKER_PERIOD_MS = 998;

// Adds the ticker to the device's program table.
void installTickerProgram();

}  // namespace dev

#endif
