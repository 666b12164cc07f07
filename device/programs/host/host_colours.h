// host_colours.h - the stand-in host's screen colours that the simulated
// host and the Windows build of the host both paint with, so the tool's
// colour tests meet the same screen on either. Needs only <windows.h>.
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_HOST_COLOURS_H
#define VTALARM_DEVICE_PROGRAMS_HOST_HOST_COLOURS_H

namespace hostcolours {

constexpr COLORREF GROUND = RGB(234, 230, 214);
constexpr COLORREF MAIN_ROAD = RGB(250, 224, 140);
constexpr COLORREF ROAD_EDGE = RGB(190, 180, 160);
constexpr COLORREF TITLE_STRIP = RGB(28, 52, 120);
constexpr COLORREF PANEL = RGB(246, 244, 230);
constexpr COLORREF PANEL_EDGE = RGB(120, 120, 130);
constexpr COLORREF BAR_EDGE = RGB(0, 0, 0);
constexpr COLORREF BAR_BODY = RGB(52, 52, 56);
constexpr COLORREF BAR_BUTTON = RGB(96, 96, 104);
constexpr COLORREF INDICATOR_LIT = 0x0082FF;
constexpr COLORREF INDICATOR_DARK = RGB(128, 128, 128);
constexpr COLORREF MARKER = RGB(220, 40, 40);
// The zoom bar, its track down the knob's column, and the knob's two
// whites: 0xF8FCF8 is white as a 16-bit (5-6-5) screen shows it.
constexpr COLORREF ZOOM_BAR = 0x404040;
constexpr COLORREF ZOOM_TRACK = 0x909090;
constexpr COLORREF KNOB_WHITE = 0xFFFFFF;
constexpr COLORREF KNOB_WHITE_565 = 0xF8FCF8;

}  // namespace hostcolours

#endif
