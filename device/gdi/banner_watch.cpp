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
  // Built field by field: a braced list makes and takes apart a pair for each.
  Json fields = Json::object();
  fields["text"] = utf8(std::u16string_view(text, length));
  fields["style"] = w.fill == RED_FILL ? 1 : 0;
  Json rect = Json::array();
  rect.get_ref<Json::array_t&>().reserve(4);
  for (LONG side : {w.rect.left, w.rect.top, w.rect.right, w.rect.bottom}) rect.push_back(side);
  fields["rect"] = std::move(rect);
  device().emit("banner", std::move(fields));
}

}  // namespace dev::gdi
