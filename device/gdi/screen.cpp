// screen.cpp - the framebuffer and the device contexts: GetDC, ReleaseDC,
// BeginPaint, EndPaint, GetPixel, SetPixel, and where a window's client
// area lies on the screen.
#include "gdi/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/device.h"
#include "gdi/gdi_state.h"

namespace dev {
namespace gdi {

namespace {

// A screen side beyond this is a configuration error; it is clamped so that
// the framebuffer stays a sane size.
constexpr int MAX_SCREEN_SIDE = 4096;
// Bits a 5-6-5 frame buffer keeps of each channel: red and blue five, green
// six. Dropped bits read back as 0 (not replicated into the low bits).
constexpr COLORREF BITS_565 = 0xF8FCF8;
constexpr COLORREF BITS_888 = 0xFFFFFF;
// Parent chains longer than this are treated as broken.
constexpr int MAX_WINDOW_DEPTH = 64;

struct Rect64 {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Pixels [p, end) set to one colour, four a store: the compiler's own loop
// for std::fill stores one pixel at a time, and painting is mostly fills.
using FourPixels = COLORREF __attribute__((vector_size(16)));
void fillPixels(COLORREF* p, COLORREF* end, COLORREF colour) {
  const FourPixels four = {colour, colour, colour, colour};
  for (; end - p >= 16; p += 16) {
    std::memcpy(p, &four, sizeof four);
    std::memcpy(p + 4, &four, sizeof four);
    std::memcpy(p + 8, &four, sizeof four);
    std::memcpy(p + 12, &four, sizeof four);
  }
  for (; end - p >= 4; p += 4) std::memcpy(p, &four, sizeof four);
  for (; p < end; ++p) *p = colour;
}

Rect64 intersect(const Rect64& a, const Rect64& b) {
  Rect64 r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return Rect64{};
  return r;
}

// The window's client area on the screen and whether all of it is hidden
// behind a hidden or unknown window; `visible` is the part inside every
// ancestor's client area.
bool clientArea(HWND window, Rect64& client, Rect64& visible, int depth = 0) {
  Window* w = device().window(window);
  if (!w || depth > MAX_WINDOW_DEPTH) return false;
  Rect64 own{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
  if (own.right < own.left) own.right = own.left;
  if (own.bottom < own.top) own.bottom = own.top;
  bool shown = w->visible;
  if (!w->parent) {
    client = own;
    visible = own;
    return shown;
  }
  Rect64 parentClient, parentVisible;
  bool parentShown = clientArea(w->parent, parentClient, parentVisible, depth + 1);
  client = Rect64{own.left + parentClient.left, own.top + parentClient.top, own.right + parentClient.left,
                  own.bottom + parentClient.top};
  visible = intersect(client, parentVisible);
  return shown && parentShown;
}

LONG clampLong(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// (0, 0, width, height) of a window's client area.
RECT clientBox(HWND window) {
  RECT r = dev::clientScreenRect(window);
  return RECT{0, 0, clampLong(int64_t{r.right} - r.left), clampLong(int64_t{r.bottom} - r.top)};
}

namespace {

}  // namespace

namespace detail {

ScreenState* g_screen = nullptr;

// The screen, made the configured size (white) on first use.
ScreenState& makeState() {
  ScreenState& s = device().state<ScreenState>();
  if (s.pixels.empty()) {
    s.width = std::clamp(device().config.screenWidth, 1, MAX_SCREEN_SIDE);
    s.height = std::clamp(device().config.screenHeight, 1, MAX_SCREEN_SIDE);
    s.storedBits = device().config.screenDepth == 24 ? BITS_888 : BITS_565;
    s.pixels.assign(static_cast<size_t>(s.width) * s.height, storedColour(s, RGB(255, 255, 255)));
  }
  g_screen = &s;
  return s;
}

}  // namespace detail

// Made by the device's state table and destroyed with the device: the next
// device makes its own.
ScreenState::~ScreenState() {
  if (detail::g_screen == this) detail::g_screen = nullptr;
}

Dc* dc(HDC h) { return dc(state(), h); }

Dc* findDc(ScreenState& s, uintptr_t v) {
  auto it = s.dcs.find(v);
  if (it == s.dcs.end()) return nullptr;
  s.lastDcHandle = v;
  s.lastDc = &it->second;
  return s.lastDc;
}

namespace {

void freeDc(ScreenState& s, uintptr_t v) {
  s.dcs.erase(v);
  s.lastDc = nullptr;
  s.lastDcHandle = 0;
}

#ifdef VTA_CHECK_CACHES
bool sameArea(const Area& a, const Area& b) {
  if (a.originX != b.originX || a.originY != b.originY || a.left != b.left || a.top != b.top ||
      a.right != b.right || a.bottom != b.bottom || a.covered.size() != b.covered.size())
    return false;
  for (size_t i = 0; i < a.covered.size(); ++i) {
    const Cover &p = a.covered[i], &q = b.covered[i];
    if (p.left != q.left || p.top != q.top || p.right != q.right || p.bottom != q.bottom) return false;
  }
  return true;
}
#endif

}  // namespace

const Area& workOutArea(Dc& d) {
  uint64_t version = device().layoutVersion;
  if (!d.areaKnown || d.areaVersion != version) {
    d.knownArea = area(d);
    d.areaKnown = true;
    d.areaVersion = version;
  }
#ifdef VTA_CHECK_CACHES
  if (!sameArea(d.knownArea, area(d))) throw std::logic_error("a window moved without Device::layoutChanged()");
#endif
  return d.knownArea;
}

Area area(const Dc& d) {
  ScreenState& s = state();
  Rect64 screen{0, 0, s.width, s.height};
  Area a;
  if (!d.window) {
    a.right = s.width;
    a.bottom = s.height;
    return a;
  }
  Rect64 client, visible;
  if (!clientArea(d.window, client, visible)) visible = Rect64{};
  Rect64 clip = intersect(visible, screen);
  a.originX = client.left;
  a.originY = client.top;
  a.left = clip.left;
  a.top = clip.top;
  a.right = clip.right;
  a.bottom = clip.bottom;
  a.covered = coversInFrontOf(d.window);
  return a;
}

std::vector<Cover> coversInFrontOf(HWND window) {
  std::vector<Cover> covers;
  Device& dv = device();
  HWND top = window;
  for (Window* w = dv.window(top); w && w->parent; w = dv.window(w->parent)) top = w->parent;
  for (HWND h : dv.zOrder) {
    if (h == top) break;
    Window* w = dv.window(h);
    if (!w || !w->visible) continue;
    covers.push_back(Cover{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom});
  }
  return covers;
}

void fill(const Area& a, int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF colour) {
  left = std::max(left, a.left);
  top = std::max(top, a.top);
  right = std::min(right, a.right);
  bottom = std::min(bottom, a.bottom);
  if (left >= right || top >= bottom) return;
  ScreenState& s = state();
  colour = storedColour(s, colour);
  // The covers that reach into the rectangle, left edges first: each row is
  // painted in the spans between those that cross it.
  std::vector<Cover> covers;
  for (const Cover& c : a.covered)
    if (c.left < right && c.right > left && c.top < bottom && c.bottom > top) covers.push_back(c);
  if (covers.empty() && left == 0 && right == s.width) {
    // Whole rows lie one after the other: one run.
    fillPixels(s.pixels.data() + top * s.width, s.pixels.data() + bottom * s.width, colour);
    return;
  }
  std::sort(covers.begin(), covers.end(), [](const Cover& p, const Cover& q) { return p.left < q.left; });
  for (int64_t y = top; y < bottom; ++y) {
    COLORREF* row = s.pixels.data() + y * s.width;
    int64_t x = left;
    for (const Cover& c : covers) {
      if (y < c.top || y >= c.bottom) continue;
      if (c.left > x) fillPixels(row + x, row + std::min(c.left, right), colour);
      x = std::max(x, c.right);
      if (x >= right) break;
    }
    if (x < right) fillPixels(row + x, row + right, colour);
  }
}

}  // namespace gdi

using gdi::state;

int screenWidth() { return state().width; }
int screenHeight() { return state().height; }
RECT screenRect() { return RECT{0, 0, state().width, state().height}; }

COLORREF screenColour(COLORREF colour) { return gdi::storedColour(state(), colour); }

COLORREF screenPixel(int x, int y) {
  gdi::ScreenState& s = state();
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  return s.pixels[static_cast<size_t>(y) * s.width + x];
}

void setScreenPixel(int x, int y, COLORREF colour) {
  gdi::ScreenState& s = state();
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  s.pixels[static_cast<size_t>(y) * s.width + x] = gdi::storedColour(s, colour);
}

PixelWriter pixelWriter() {
  gdi::ScreenState& s = state();
  return PixelWriter{s.pixels.data(), s.width, s.height, s.storedBits};
}

void fillScreenRect(const RECT& rect, COLORREF colour) { fillScreenRect(screenRect(), rect, colour); }

void fillScreenRect(const RECT& clip, const RECT& rect, COLORREF colour) {
  gdi::Area a;
  a.left = std::max<int64_t>(clip.left, 0);
  a.top = std::max<int64_t>(clip.top, 0);
  a.right = std::min<int64_t>(clip.right, state().width);
  a.bottom = std::min<int64_t>(clip.bottom, state().height);
  if (!state().paintCovers.empty()) a.covered = state().paintCovers.back();
  gdi::fill(a, rect.left, rect.top, rect.right, rect.bottom, colour);
}

void copyScreenPixels(std::vector<COLORREF>& into) {
  const gdi::ScreenState& s = state();
  into.assign(s.pixels.begin(), s.pixels.end());
}

void clearScreen(COLORREF colour) {
  gdi::ScreenState& s = state();
  gdi::fillPixels(s.pixels.data(), s.pixels.data() + s.pixels.size(), gdi::storedColour(s, colour));
}

RECT clientScreenRect(HWND window) {
  gdi::Rect64 client, visible;
  if (!device().window(window)) return RECT{};
  gdi::clientArea(window, client, visible);
  return RECT{gdi::clampLong(client.left), gdi::clampLong(client.top), gdi::clampLong(client.right),
              gdi::clampLong(client.bottom)};
}

RECT visibleClientRect(HWND window) {
  if (!window) return screenRect();
  gdi::Dc probe;
  probe.window = window;
  gdi::Area a = gdi::area(probe);
  if (a.empty()) return RECT{};
  return RECT{static_cast<LONG>(a.left), static_cast<LONG>(a.top), static_cast<LONG>(a.right),
              static_cast<LONG>(a.bottom)};
}

size_t openDCs() { return state().dcs.size(); }

uint64_t getPixelCalls() { return state().getPixelCalls; }

void setGetPixelObserver(std::function<void(HDC, int, int)> observer) {
  state().getPixelObserver = std::move(observer);
}

LRESULT eraseBackground(HWND window, HDC dc) {
  Window* w = device().window(window);
  if (!w) return 0;
  COLORREF colour;
  if (!brushColour(w->background, &colour)) return 0;
  RECT box = gdi::clientBox(window);
  return FillRect(dc, &box, w->background) ? 1 : 0;
}

}  // namespace dev

// ---- platform calls ----

namespace {

HDC newDc(HWND window, bool paint) {
  dev::gdi::ScreenState& s = dev::gdi::state();
  dev::gdi::Dc d;
  d.window = window;
  d.paint = paint;
  d.brush = GetStockObject(WHITE_BRUSH);
  d.pen = GetStockObject(BLACK_PEN);
  d.font = GetStockObject(SYSTEM_FONT);
  uintptr_t value = s.nextDc++;
  s.dcs.emplace(value, d);
  return dev::makeHandle<HDC>(value);
}

}  // namespace

HDC GetDC(HWND window) {
  if (dev::device().shouldFail("GetDC")) return nullptr;
  if (window && !dev::device().window(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return newDc(window, false);
}

int ReleaseDC(HWND window, HDC dc) {
  // Only the window the context was taken for releases it (null for the
  // screen's); with any other window the call fails and the context stays
  // open, counted among openDCs() as a leak. A context of BeginPaint is
  // given back by EndPaint only.
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d || d->paint || d->window != window) return 0;
  dev::gdi::freeDc(dev::gdi::state(), dev::handleValue(dc));
  return 1;
}

// The whole client area is painted and the window becomes valid. When the
// window was marked for erasing, WM_ERASEBKGND is sent first; fErase tells
// the caller that nobody erased it.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  dev::Window* w = dev::device().window(window);
  if (!paint || !w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool erase = w->erase;
  w->invalid = w->erase = false;
  HDC dc = newDc(window, true);
  dev::gdi::state().paintCovers.push_back(dev::gdi::coversInFrontOf(window));
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = dev::gdi::clientBox(window);
  if (erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  // Always succeeds, as on the platform; a context from BeginPaint is freed.
  if (paint) {
    dev::gdi::Dc* d = dev::gdi::dc(paint->hdc);
    if (d && d->paint) {
      dev::gdi::freeDc(dev::gdi::state(), dev::handleValue(paint->hdc));
      auto& covers = dev::gdi::state().paintCovers;
      if (!covers.empty()) covers.pop_back();
    }
  }
  return TRUE;
}

// The tool reads hundreds of pixels a second: the context and its area are
// found without a search or a copy while nothing moves, and a point of an
// area that nothing covers is read after four compares.
COLORREF GetPixel(HDC dc, int x, int y) {
  dev::gdi::ScreenState& s = dev::gdi::state();
  ++s.getPixelCalls;
  if (s.getPixelObserver) s.getPixelObserver(dc, x, y);
  dev::gdi::Dc* d = dev::gdi::dc(s, dc);
  if (!d) return CLR_INVALID;
  const dev::gdi::Area& a = dev::gdi::drawingArea(*d);
  int64_t sx = a.originX + x, sy = a.originY + y;
  if (!a.contains(sx, sy)) return CLR_INVALID;
  return s.pixels[static_cast<size_t>(sy) * s.width + static_cast<size_t>(sx)];
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d) return CLR_INVALID;
  const dev::gdi::Area& a = dev::gdi::drawingArea(*d);
  int64_t sx = a.originX + x, sy = a.originY + y;
  if (!a.contains(sx, sy)) return CLR_INVALID;
  dev::gdi::ScreenState& s = dev::gdi::state();
  // The colour actually set, which at 16 bits is not the one asked for.
  colour = dev::gdi::storedColour(s, colour);
  s.pixels[static_cast<size_t>(sy) * s.width + static_cast<size_t>(sx)] = colour;
  return colour;
}
