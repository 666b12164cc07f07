// host_paint.cpp - the Win32 stand-in host's screen, painted into a 32-bit
// bitmap and copied to the window in one piece: a plain map, the read-out
// panel with the longitude and latitude drawn pixel by pixel with the same
// read-out texts and font as the simulated host (host_readout.h,
// readout_font.h), the black-edged bottom bar, the fix indicator and the
// zoom bar with its knob.
//
// The places the tool relies on are host_contract.h's: the read-outs, the
// bottom bar (its top row black, the rows below dark grey), the indicator
// (orange 0x0082FF while lit) and the zoom bar's knob. No other colour of
// the screen is exactly black, white or that orange.
#include <windows.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "programs/host/host_colours.h"
#include "programs/host/host_contract.h"
#include "programs/host/host_readout.h"
#include "programs/host/readout_font.h"

namespace {

using namespace hostcolours;
using namespace hostcontract;

struct Canvas {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;  // top row first, 0x00RRGGBB
};

DWORD dibColour(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

void setPixel(void* context, int x, int y, COLORREF colour) {
  Canvas* c = static_cast<Canvas*>(context);
  if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
  c->pixels[static_cast<size_t>(y) * c->width + x] = dibColour(colour);
}

void fill(Canvas& c, RECT r, COLORREF colour) {
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) setPixel(&c, x, y, colour);
}

void frame(Canvas& c, const RECT& r, COLORREF colour) {
  fill(c, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  fill(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fill(c, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  fill(c, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

bool clearTypeOn() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CLEARTYPE_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void paintReadouts(Canvas& c) {
  int s = screenScale();
  RECT panel = readoutPanel();
  fill(c, panel, PANEL);
  frame(c, RECT{panel.left - 1, panel.top - 1, panel.right + 1, panel.bottom + 1}, PANEL_EDGE);
  host::ReadoutPen pen;
  pen.layout = s == 1 ? host::ReadoutFontLayout::SCALE1
                      : Host.layoutB ? host::ReadoutFontLayout::LAYOUT_B : host::ReadoutFontLayout::LAYOUT_A;
  pen.smooth = clearTypeOn();
  const ReadoutPlaces& places = readoutPlaces(s, Host.layoutB);
  pen.keepClear = places.reference;
  pen.setPixel = setPixel;
  pen.context = &c;
  host::drawReadoutGlyphs(pen, places.lon.x, places.lon.y, host::readoutText(Host.lon));
  host::drawReadoutGlyphs(pen, places.lat.x, places.lat.y, host::readoutText(Host.lat));
}

void paintZoom(Canvas& c) {
  if (!Host.zoomBar) return;
  RECT r = Host.zoomRect;
  fill(c, r, ZOOM_BAR);
  LONG column = r.left + KNOB_COLUMN;
  fill(c, RECT{column, r.top, column + 1, r.bottom}, ZOOM_TRACK);
  if (Host.knobRow < 0) return;
  RECT knob{column - KNOB_HALF_WIDTH, Host.knobRow, column + KNOB_HALF_WIDTH + 1, Host.knobRow + KNOB_ROWS};
  if (knob.bottom > r.bottom) knob.bottom = r.bottom;
  if (knob.top < r.top) knob.top = r.top;
  fill(c, knob, Host.knobColour);
}

}  // namespace

int screenScale() { return hostcontract::screenScale(GetSystemMetrics(SM_CXSCREEN)); }

RECT defaultZoomRect() { return hostcontract::defaultZoomRect(GetSystemMetrics(SM_CXSCREEN)); }

RECT statusRect() { return hostcontract::statusRect(screenScale()); }

RECT readoutPanel() { return readoutPlaces(screenScale(), Host.layoutB).panel; }

void paintHost(HDC dc) {
  int s = screenScale();
  Canvas c;
  c.width = GetSystemMetrics(SM_CXSCREEN);
  c.height = GetSystemMetrics(SM_CYSCREEN);
  int w = c.width, h = c.height;
  c.pixels.assign(static_cast<size_t>(w) * h, dibColour(GROUND));
  fill(c, RECT{0, h * 11 / 20, w, h * 11 / 20 + 8 * s}, ROAD_EDGE);
  fill(c, RECT{0, h * 11 / 20 + 1, w, h * 11 / 20 + 8 * s - 1}, MAIN_ROAD);
  fill(c, RECT{w * 2 / 5, 0, w * 2 / 5 + 8 * s, h}, ROAD_EDGE);
  fill(c, RECT{w * 2 / 5 + 1, 0, w * 2 / 5 + 8 * s - 1, h}, MAIN_ROAD);
  RECT marker{w / 2 - 4 * s, h / 2 - 4 * s, w / 2 + 4 * s, h / 2 + 4 * s};
  fill(c, marker, MARKER);
  frame(c, marker, BAR_BODY);
  fill(c, RECT{0, 0, w, TITLE_ROWS * s}, TITLE_STRIP);
  if (Host.bottomBar) {
    fill(c, RECT{0, h - BAR_ROWS * s, w, h}, BAR_BODY);
    fill(c, RECT{0, h - BAR_ROWS * s, w, h - BAR_ROWS * s + 1}, BAR_EDGE);
    for (int i = 0; i < 4; ++i) fill(c, RECT{(i * 60 + 12) * s, h - 20 * s, (i * 60 + 48) * s, h - 6 * s}, BAR_BUTTON);
  }
  int x = w - INDICATOR_RIGHT * s, y = INDICATOR_ROW * s, r = INDICATOR_HALF * s;
  fill(c, RECT{x - r, y - r, x + r + 1, y + r + 1}, Host.indicator ? INDICATOR_LIT : INDICATOR_DARK);
  paintReadouts(c);
  paintZoom(c);
  BITMAPINFO info = topDownBitmapInfo(w, h);
  SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, c.pixels.data(), &info, DIB_RGB_COLORS);
}
