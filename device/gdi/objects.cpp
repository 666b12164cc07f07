// objects.cpp - brushes, pens and logical fonts: stock objects, creation,
// selection into device contexts, deletion, and the text and background
// attributes of a device context.
#include <algorithm>
#include <array>
#include <utility>

#include "core/device.h"
#include "gdi/gdi_state.h"
#include "gdi/screen.h"

namespace dev::gdi {

namespace {

constexpr uintptr_t STOCK_BASE = 0x3F00000;
constexpr int STOCK_COUNT = SYSTEM_FONT + 1;
// Wider pens are clamped; nothing on the device needs more.
constexpr int MAX_PEN_WIDTH = 64;

struct StockTable {
  std::array<GdiObject, STOCK_COUNT> entries{};
  std::array<bool, STOCK_COUNT> present{};
  StockTable() {
    auto brush = [&](int index, COLORREF colour, bool hollow = false) {
      GdiObject o;
      o.kind = GdiObject::Kind::Brush;
      o.stock = true;
      o.colour = colour;
      o.hollow = hollow;
      entries[index] = o;
      present[index] = true;
    };
    auto pen = [&](int index, COLORREF colour, bool hollow = false) {
      GdiObject o;
      o.kind = GdiObject::Kind::Pen;
      o.stock = true;
      o.colour = colour;
      o.hollow = hollow;
      entries[index] = o;
      present[index] = true;
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, RGB(192, 192, 192));
    brush(GRAY_BRUSH, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, RGB(64, 64, 64));
    brush(BLACK_BRUSH, RGB(0, 0, 0));
    brush(NULL_BRUSH, 0, true);
    pen(WHITE_PEN, RGB(255, 255, 255));
    pen(BLACK_PEN, RGB(0, 0, 0));
    pen(NULL_PEN, 0, true);
    // The system font: lfHeight 0 takes the device's default text height.
    GdiObject font;
    font.kind = GdiObject::Kind::Font;
    font.stock = true;
    font.font.lfWeight = FW_NORMAL;
    font.font.lfCharSet = SHIFTJIS_CHARSET;
    font.font.lfPitchAndFamily = FIXED_PITCH;
    entries[SYSTEM_FONT] = font;
    present[SYSTEM_FONT] = true;
  }
};

const StockTable& stock() {
  static const StockTable table;
  return table;
}

HGDIOBJ addObject(const GdiObject& o) {
  ScreenState& s = state();
  uintptr_t value = s.nextObject++;
  s.objects.emplace(value, o);
  return makeHandle<HGDIOBJ>(value);
}

bool selectedAnywhere(uintptr_t value) {
  for (const auto& [h, d] : state().dcs) {
    if (handleValue(d.brush) == value || handleValue(d.pen) == value || handleValue(d.font) == value) return true;
  }
  return false;
}

}  // namespace

const GdiObject* object(HGDIOBJ h) {
  uintptr_t value = handleValue(h);
  if (value >= STOCK_BASE && value < STOCK_BASE + STOCK_COUNT) {
    size_t index = value - STOCK_BASE;
    return stock().present[index] ? &stock().entries[index] : nullptr;
  }
  auto& objects = state().objects;
  auto it = objects.find(value);
  return it == objects.end() ? nullptr : &it->second;
}

}  // namespace dev::gdi

namespace dev {

size_t liveGdiObjects() { return gdi::state().objects.size(); }

bool brushColour(HBRUSH brush, COLORREF* colour) {
  const gdi::GdiObject* o = gdi::object(brush);
  if (!o || o->kind != gdi::GdiObject::Kind::Brush || o->hollow) return false;
  if (colour) *colour = o->colour;
  return true;
}

}  // namespace dev

// ---- platform calls ----

using dev::gdi::GdiObject;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= dev::gdi::STOCK_COUNT || !dev::gdi::stock().present[index]) return nullptr;
  return dev::makeHandle<HGDIOBJ>(dev::gdi::STOCK_BASE + static_cast<uintptr_t>(index));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.colour = colour & 0x00FFFFFF;
  return static_cast<HBRUSH>(dev::gdi::addObject(o));
}

// Every style but the null pen draws solid; a width of 0 or less is one
// pixel, as on the platform.
HPEN CreatePen(int style, int width, COLORREF colour) {
  GdiObject o;
  o.kind = GdiObject::Kind::Pen;
  o.colour = colour & 0x00FFFFFF;
  o.hollow = style == dev::gdi::PEN_STYLE_NULL;
  o.width = std::clamp(width, 1, dev::gdi::MAX_PEN_WIDTH);
  return static_cast<HPEN>(dev::gdi::addObject(o));
}

// The record is kept as given; text.cpp turns it into a face size when it
// draws (see fontPixels there).
HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font || dev::device().shouldFail("CreateFontIndirectW")) return nullptr;
  GdiObject o;
  o.kind = GdiObject::Kind::Font;
  o.font = *font;
  return static_cast<HFONT>(dev::gdi::addObject(o));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  const GdiObject* o = dev::gdi::object(object);
  if (!d || !o) return nullptr;
  HGDIOBJ* slot = o->kind == GdiObject::Kind::Brush ? &d->brush : o->kind == GdiObject::Kind::Pen ? &d->pen : &d->font;
  HGDIOBJ previous = *slot;
  *slot = object;
  return previous;
}

// Deleting a stock object is a harmless no-op. An object still selected
// into a device context is not deleted (FALSE): the context would otherwise
// draw with a dangling handle.
BOOL DeleteObject(HGDIOBJ object) {
  const GdiObject* o = dev::gdi::object(object);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  uintptr_t value = dev::handleValue(object);
  if (dev::gdi::selectedAnywhere(value)) return FALSE;
  dev::gdi::state().objects.erase(value);
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->textColour, colour & 0x00FFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->bkColour, colour & 0x00FFFFFF);
}

// Gives 0 and changes nothing for a mode other than TRANSPARENT or OPAQUE.
int SetBkMode(HDC dc, int mode) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->bkMode, mode);
}
