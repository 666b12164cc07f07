// host_screen.cpp - the stand-in host's screen: a plain map (a light ground
// with a river, a park and a few roads, the current position marked in the
// middle), the longitude and latitude read-outs on their own panel, the
// bar along the bottom edge, the fix indicator at the top right and the
// zoom bar. All of it is painted straight into the framebuffer.
//
// The places the tool relies on (the read-outs and their panel, the bottom
// bar, the indicator) are host_contract.h's. The panel is one flat colour
// under both read-outs; the bar's top row is black, the rows below it dark
// grey; the indicator is orange 0x0082FF while lit, grey otherwise. No other
// colour of the screen is exactly black, white or that orange.
#include <windows.h>

#include "gdi/screen.h"
#include "kernel/registry.h"
#include "programs/host/host.h"
#include "programs/host/host_colours.h"
#include "programs/host/host_contract.h"

namespace host {

namespace {

using namespace hostcolours;
using namespace hostcontract;

constexpr COLORREF PARK = RGB(200, 226, 188);
constexpr COLORREF RIVER = RGB(160, 200, 236);
constexpr COLORREF SIDE_ROAD = RGB(252, 250, 240);

int screenScale() { return hostcontract::screenScale(dev::screenWidth()); }

RECT scaled(int s, int left, int top, int right, int bottom) { return RECT{left * s, top * s, right * s, bottom * s}; }

void frame(const RECT& r, COLORREF colour) {
  dev::fillScreenRect(RECT{r.left, r.top, r.right, r.top + 1}, colour);
  dev::fillScreenRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  dev::fillScreenRect(RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  dev::fillScreenRect(RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void road(const RECT& r, COLORREF colour) {
  dev::fillScreenRect(r, ROAD_EDGE);
  dev::fillScreenRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, colour);
}

void paintMap(int s, int w, int h) {
  dev::fillScreenRect(RECT{0, 0, w, h}, GROUND);
  dev::fillScreenRect(scaled(s, 20, 180, 90, 240), PARK);
  // A river crossing from the left edge, in steps.
  for (int i = 0; i < 12; ++i) dev::fillScreenRect(scaled(s, i * 20, 250 - i * 6, i * 20 + 24, 262 - i * 6), RIVER);
  road(RECT{0, h * 11 / 20, w, h * 11 / 20 + 8 * s}, MAIN_ROAD);
  road(RECT{w * 2 / 5, 0, w * 2 / 5 + 8 * s, h}, MAIN_ROAD);
  road(RECT{0, h * 3 / 10, w, h * 3 / 10 + 4 * s}, SIDE_ROAD);
  road(RECT{w * 3 / 4, 0, w * 3 / 4 + 4 * s, h}, SIDE_ROAD);
  road(RECT{w / 8, h * 11 / 20, w / 8 + 4 * s, h}, SIDE_ROAD);
  // The current position.
  RECT marker{w / 2 - 4 * s, h / 2 - 4 * s, w / 2 + 4 * s, h / 2 + 4 * s};
  dev::fillScreenRect(marker, MARKER);
  frame(marker, BAR_BODY);
}

void paintBottomBar(int s, int w, int h) {
  dev::fillScreenRect(RECT{0, h - BAR_ROWS * s, w, h}, BAR_BODY);
  dev::fillScreenRect(RECT{0, h - BAR_ROWS * s, w, h - BAR_ROWS * s + 1}, BAR_EDGE);
  for (int i = 0; i < 4; ++i) {
    RECT button{(i * 60 + 12) * s, h - 20 * s, (i * 60 + 48) * s, h - 6 * s};
    dev::fillScreenRect(button, BAR_BUTTON);
  }
}

void paintIndicator(int s, int w) {
  int x = w - INDICATOR_RIGHT * s, y = INDICATOR_ROW * s, r = INDICATOR_HALF * s;
  RECT square{x - r, y - r, x + r + 1, y + r + 1};
  dev::fillScreenRect(square, hostState().indicator ? INDICATOR_LIT : INDICATOR_DARK);
}

}  // namespace

bool clearTypeOn() { return dev::registryKeyExists(HKEY_LOCAL_MACHINE, hostcontract::CLEARTYPE_REGISTRY_KEY); }

ReadoutLayout readoutLayout() {
  ReadoutLayout l;
  l.scale = screenScale();
  l.name = l.scale == 1 ? "1" : hostState().layout == "b" ? "b" : "a";
  const ReadoutPlaces& places = readoutPlaces(l.scale, l.name == "b");
  l.lon = places.lon;
  l.lat = places.lat;
  l.reference = places.reference;
  l.panel = places.panel;
  return l;
}

void paintReadouts() {
  ReadoutLayout l = readoutLayout();
  HostState& s = hostState();
  dev::fillScreenRect(l.panel, PANEL);
  frame(RECT{l.panel.left - 1, l.panel.top - 1, l.panel.right + 1, l.panel.bottom + 1}, PANEL_EDGE);
  drawReadoutTexts(l, s.lonText.empty() ? readoutText(s.lon) : s.lonText,
                   s.latText.empty() ? readoutText(s.lat) : s.latText);
}

void paintHostScreen() {
  int s = screenScale(), w = dev::screenWidth(), h = dev::screenHeight();
  paintMap(s, w, h);
  dev::fillScreenRect(RECT{0, 0, w, TITLE_ROWS * s}, TITLE_STRIP);
  if (hostState().bottomBar) paintBottomBar(s, w, h);
  paintIndicator(s, w);
  paintReadouts();
  paintZoomBar();
}

}  // namespace host
