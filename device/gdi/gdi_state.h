// gdi_state.h - the graphics module's own records, shared by the files of
// device/gdi/ only: the framebuffer, the device contexts handed out, and
// the brushes, pens and fonts (stock and created). Other modules use the
// painting calls of screen.h and text.h instead.
#ifndef VTALARM_DEVICE_GDI_GDI_STATE_H
#define VTALARM_DEVICE_GDI_GDI_STATE_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/device.h"

namespace dev::gdi {

// Pen styles beyond the one the interface declares.
constexpr int PEN_STYLE_NULL = 5;

struct GdiObject {
  enum class Kind { Brush, Pen, Font } kind = Kind::Brush;
  bool stock = false;
  bool hollow = false;        // NULL_BRUSH, NULL_PEN
  COLORREF colour = 0;        // brush, pen
  int width = 1;              // pen
  LOGFONTW font{};            // font
};

// Where a device context draws, in screen coordinates: its logical (0, 0)
// lies at (originX, originY); only pixels inside clip may change or be read.
// Coordinates are 64-bit so that an offset added to any 32-bit value
// cannot overflow.
// A window's area also leaves out the parts covered by top-level windows in
// front of it: there is no compositor, so a window behind another must not
// paint over it.
struct Cover {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Area {
  int64_t originX = 0;
  int64_t originY = 0;
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // clip, right/bottom exclusive
  std::vector<Cover> covered;                        // left out of the clip
  bool contains(int64_t x, int64_t y) const {
    if (!(x >= left && x < right && y >= top && y < bottom)) return false;
    for (const Cover& c : covered)
      if (c.contains(x, y)) return false;
    return true;
  }
  bool empty() const { return left >= right || top >= bottom; }
};

// A device context: the window whose client area it covers (null: the
// whole screen) and its drawing attributes.
struct Dc {
  HWND window = nullptr;
  bool paint = false;  // handed out by BeginPaint
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  COLORREF textColour = 0x000000;
  COLORREF bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  // Where it drew last, kept while the device's layout stays as it was
  // (Device::layoutVersion); see drawingArea.
  bool areaKnown = false;
  uint64_t areaVersion = 0;
  Area knownArea;
};

// The visible top-level windows in front of the top-level window that holds
// `window`, as covers.
std::vector<Cover> coversInFrontOf(HWND window);

struct ScreenState {
  ScreenState() = default;
  ScreenState(const ScreenState&) = delete;
  ScreenState& operator=(const ScreenState&) = delete;
  ~ScreenState();
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row-major, width * height
  COLORREF storedBits = 0xFFFFFF;  // the bits of a colour the frame buffer keeps
  std::map<uintptr_t, Dc> dcs;
  // The context found last (a painting call comes in runs on one context);
  // forgotten when any context is freed.
  uintptr_t lastDcHandle = 0;
  Dc* lastDc = nullptr;
  uintptr_t nextDc = 0x5000000;
  std::map<uintptr_t, GdiObject> objects;  // created objects only
  // While a window paints (between BeginPaint and EndPaint), the device's
  // own painting calls leave out what covers it; innermost last.
  std::vector<std::vector<Cover>> paintCovers;
  uintptr_t nextObject = 0x4000000;
  uint64_t getPixelCalls = 0;                          // every GetPixel call
  std::function<void(HDC, int, int)> getPixelObserver;  // told of each, if set
};

// A colour as the frame buffer stores it: plain RGB, reduced to the
// screen's depth.
inline COLORREF storedColour(const ScreenState& s, COLORREF colour) { return colour & s.storedBits; }

// The current device's graphics state, its framebuffer sized on first use.
// The state made for the device that exists now is kept at hand (it goes
// with its device), so the look-up is a load and a test.
namespace detail {
extern ScreenState* g_screen;
ScreenState& makeState();
}  // namespace detail
inline ScreenState& state() {
  if (ScreenState* s = detail::g_screen) return *s;
  return detail::makeState();
}
// The device context behind a handle, or null.
Dc* dc(HDC h);
// The same, with the state at hand: the context found last is taken
// without a search, else findDc searches (and remembers what it finds).
Dc* findDc(ScreenState& s, uintptr_t handle);
inline Dc* dc(ScreenState& s, HDC h) {
  uintptr_t v = handleValue(h);
  return s.lastDc && v == s.lastDcHandle ? s.lastDc : findDc(s, v);
}
// Where a device context draws now (its window may have moved or gone).
Area area(const Dc& d);
// The same, worked out again (by workOutArea, which keeps it) only after
// windows moved since the last call for this context. The sanitizer builds
// work it out every time and check the kept one against it.
const Area& workOutArea(Dc& d);
inline const Area& drawingArea(Dc& d) {
#ifndef VTA_CHECK_CACHES
  if (d.areaKnown && d.areaVersion == device().layoutVersion) return d.knownArea;
#endif
  return workOutArea(d);
}
// A stock or created object, or null for an unknown handle.
const GdiObject* object(HGDIOBJ h);
// (0, 0, width, height) of a window's client area.
RECT clientBox(HWND window);
// Fills [left, right) x [top, bottom) (screen coordinates) within the area.
void fill(const Area& a, int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF colour);

}  // namespace dev::gdi

#endif
