// banner_watch.cpp - the `banner` event: the last rectangle drawn on a
// screen device context, and the text drawn right after it.
#include "gdi/banner_watch.h"

#include <string>

#include "core/device.h"

namespace dev::gdi {

namespace {

constexpr COLORREF RED_FILL = 0x0000FF;

struct BannerWatch {
  bool armed = false;
  uintptr_t dc = 0;
  RECT rect{};
  COLORREF fill = 0;
};

BannerWatch& watch() { return device().state<BannerWatch>(); }

}  // namespace

void noteRectangle(HDC dc, const Dc& d, const RECT& rect, const GdiObject* brush) {
  BannerWatch& w = watch();
  w.armed = !d.window && brush && brush->kind == GdiObject::Kind::Brush && !brush->hollow;
  if (!w.armed) return;
  w.dc = handleValue(dc);
  w.rect = rect;
  w.fill = brush->colour;
}

void noteOtherDrawing() { watch().armed = false; }

void noteText(HDC dc, const Dc& d, const WCHAR* text, size_t length) {
  BannerWatch& w = watch();
  if (!w.armed) return;
  w.armed = false;
  if (d.window || handleValue(dc) != w.dc) return;
  device().emit("banner", {{"text", utf8(std::u16string(text, length))},
                           {"style", w.fill == RED_FILL ? 1 : 0},
                           {"rect", {w.rect.left, w.rect.top, w.rect.right, w.rect.bottom}}});
}

}  // namespace dev::gdi
