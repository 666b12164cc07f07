// draw.cpp - filled shapes through a device context: Rectangle with the
// selected pen and brush, FillRect with a given brush. Right and bottom
// edges are exclusive, as on the platform.
#include <algorithm>
#include <utility>

#include "core/device.h"
#include "gdi/banner_watch.h"
#include "gdi/gdi_state.h"

using dev::gdi::GdiObject;

// The outline is pen-width pixels wide, inside the rectangle; the interior
// within it is filled with the brush. With the null pen the platform fills
// one pixel less to the right and bottom, and so does this.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d) return FALSE;
  const GdiObject* pen = dev::gdi::object(d->pen);
  const GdiObject* brush = dev::gdi::object(d->brush);
  const dev::gdi::Area& a = dev::gdi::drawingArea(*d);
  int64_t l = a.originX + std::min(left, right), r = a.originX + std::max(left, right);
  int64_t t = a.originY + std::min(top, bottom), b = a.originY + std::max(top, bottom);
  bool outline = pen && !pen->hollow;
  if (!outline) {
    --r;
    --b;
  }
  int64_t w = outline ? pen->width : 0;
  if (brush && !brush->hollow) dev::gdi::fill(a, l + w, t + w, r - w, b - w, brush->colour);
  if (outline) {
    // Bands of the frame; where the rectangle is narrower than two pen
    // widths they overlap, which leaves it solid in the pen's colour.
    dev::gdi::fill(a, l, t, r, std::min(t + w, b), pen->colour);
    dev::gdi::fill(a, l, std::max(b - w, t), r, b, pen->colour);
    dev::gdi::fill(a, l, t, std::min(l + w, r), b, pen->colour);
    dev::gdi::fill(a, std::max(r - w, l), t, r, b, pen->colour);
  }
  dev::gdi::noteRectangle(dc, *d, RECT{left, top, right, bottom}, brush);
  return TRUE;
}

// Fills [left, right) x [top, bottom); an inverted rectangle fills nothing.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  const GdiObject* o = dev::gdi::object(brush);
  if (!d || !rect || !o || o->kind != GdiObject::Kind::Brush) return 0;
  dev::gdi::noteOtherDrawing();
  if (o->hollow) return 1;
  const dev::gdi::Area& a = dev::gdi::drawingArea(*d);
  dev::gdi::fill(a, a.originX + rect->left, a.originY + rect->top, a.originX + rect->right,
                 a.originY + rect->bottom, o->colour);
  return 1;
}
