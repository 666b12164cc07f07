// host_glyphs.cpp - the stand-in host's read-out font: one small bitmap per
// character for each of its three read-out layouts (scale 1, and layouts
// "a" and "b" at scale 2), drawn pixel by pixel so that the read-outs come
// out exactly as the host shows them.
//
// Pixel classes of the bitmaps ("/" separates rows, top row first; the
// first column of a row is the cell's origin column):
//   '#'  ink
//   '+'  light ink: the glyph's soft edge; never black
//   'x'  ink that only the black font shows (left out when smoothed)
//   '.'  background
// Without the ClearType key the host draws '#' and 'x' exactly black and
// '+' grey; with it the text is smoothed: '#' and '+' in dark and light
// greys that are never exactly black, 'x' not at all. So a reader that
// takes only exact black for ink sees the black text and nothing of the
// smoothed one, while a reader that takes anything unlike the background
// for ink sees the smoothed text, and the black one as well except for the
// single 'x' pixel of "7" at scale 1 (and a longitude whose first glyph
// inks the corner that such a reader compares against, which smoothed text
// always leaves clear). Only the pixels listed here are ever inked, so the
// columns a layout leaves empty stay background; that is what lets a reader
// that looks at the other layout's places find nothing there.
#include <windows.h>

#include "gdi/screen.h"
#include "programs/host/host.h"

namespace host {

namespace {

struct Glyph {
  char16_t character;
  const char* scale1;   // 3 columns, 7 rows
  const char* layoutA;  // 2 columns, 9 rows
  const char* layoutB;  // 3 columns, 12 rows
};

const Glyph GLYPHS[] = {
    {u'1', "..#/.##/.+#/.+#/.+#/.+#/.##", "../.#/../../../../../../.#", ".../.../.#./.../.../.../.../.../.../.../.../..#"},
    {u'2', "###/.../.../..#/.##/#+#/###", "+#/#+/../../../../.#/#+/##", ".+./.#./.+./.../.../.../.../.../..+/..#/..#/..#"},
    {u'3', "###/.../.../.##/.../.../###", "+#/#+/../../../../../#+/+#", ".+./.#./.+./.../.../.../.../.../.../.../..#/..#"},
    {u'4', "..#/.+#/.##/#+#/###/..#/..#", "../../.+/.#/#+/##/../../..", ".../.../.../.../.+./.#./..+/..#/.../.../.../..."},
    {u'5', "###/#+#/#+#/###/.../.../###", "##/#+/#+/##/../../../#+/+#", ".+./.+./.+./.+./.+./.../.../.../.../.../..+/..#"},
    {u'6', ".##/#+#/#+./###/#+./#+./.##", "../.#/#+/##/#+/#+/#+/#+/.#", ".../.../.#./.#./.#./.#./..+/..+/..+/..+/..#/..#"},
    {u'7', "###/.../.../..#/.x#/.##/#+#", "##/../../../../../../.+/.#", ".#./.../.../.../.../.../.../.../.../..#/..#/..#"},
    {u'8', ".##/#+./#+#/.##/#+./#+./.##", ".#/#+/#+/#+/.#/#+/#+/#+/.#", ".../.#./.#./.#./.#./.../..+/..+/..+/..+/..#/..#"},
    {u'9', ".##/#+./#+./.##/.../..#/.##", ".#/#+/#+/#+/#+/.#/../../+#", ".../.#./.#./.#./.#./.#./..#/..#/.../.../.../..#"},
    {u'0', ".##/#+./#+./#+./#+./#+./.##", ".#/#+/#+/#+/#+/#+/#+/#+/.#", ".../.#./.#./.#./.#./.#./..+/..+/..+/..+/..#/..#"},
    {u'\u00B0', ".##/#+./#+./.##/.../.../...", ".#/#+/#+/#+/.#/../../../..", ".+./.#./.#./.#./.#./.../.../.../.../.../.../..."},
    {u'\u2032', ".+#/.+#/.#./.../.../.../...", ".+/.+/.+/+#/../../../../..", ".../.../.+./.#./.#./.../.../.../.../.../.../..."},
    {u'.', ".../.../.../.../.../.#./.#.", "../../../../../../../+#/+#", ".../.../.../.../.../.../.../.../.../.../..#/..#"},
};

// Colours of the pixel classes.
constexpr COLORREF INK = RGB(0, 0, 0);
constexpr COLORREF SOFT_INK = RGB(112, 112, 112);
constexpr COLORREF SMOOTH_INK = RGB(36, 36, 52);
constexpr COLORREF SMOOTH_SOFT_INK = RGB(150, 150, 172);

// How far the next character starts, by layout: digits, "°", "′", ".".
struct Advances {
  int digit, degree, prime, point;
};
constexpr Advances SCALE1_ADVANCES{5, 8, 6, 3};
constexpr Advances LAYOUT_A_ADVANCES{7, 10, 8, 4};
constexpr Advances LAYOUT_B_ADVANCES{9, 13, 10, 5};

const Glyph* glyphOf(char16_t c) {
  for (const Glyph& g : GLYPHS)
    if (g.character == c) return &g;
  return nullptr;
}

int advanceOf(const Advances& a, char16_t c) {
  if (c == u'\u00B0') return a.degree;
  if (c == u'\u2032') return a.prime;
  if (c == u'.') return a.point;
  return a.digit;  // digits, and the blank cell of a character without a glyph
}

void drawBitmap(int x, int y, const char* art, bool smooth, const POINT* keepClear) {
  int row = 0, column = 0;
  for (const char* p = art; *p; ++p) {
    if (*p == '/') {
      ++row;
      column = 0;
      continue;
    }
    int px = x + column++, py = y + row;
    if (keepClear && keepClear->x == px && keepClear->y == py) continue;
    switch (*p) {
      case '#': dev::setScreenPixel(px, py, smooth ? SMOOTH_INK : INK); break;
      case '+': dev::setScreenPixel(px, py, smooth ? SMOOTH_SOFT_INK : SOFT_INK); break;
      case 'x':
        if (!smooth) dev::setScreenPixel(px, py, INK);
        break;
      default: break;
    }
  }
}

}  // namespace

void drawReadoutText(int x, int y, const std::u16string& text) {
  ReadoutLayout layout = readoutLayout();
  const Advances& advances = layout.scale == 1      ? SCALE1_ADVANCES
                             : layout.name == "b" ? LAYOUT_B_ADVANCES
                                                    : LAYOUT_A_ADVANCES;
  bool smooth = clearTypeOn();
  // Smoothed text never covers the pixel that a reader compares against.
  POINT reference = layout.reference;
  int cx = x;
  for (char16_t c : text) {
    if (const Glyph* g = glyphOf(c)) {
      const char* art = layout.scale == 1 ? g->scale1 : layout.name == "b" ? g->layoutB : g->layoutA;
      drawBitmap(cx, y, art, smooth, smooth ? &reference : nullptr);
    }
    cx += advanceOf(advances, c);
  }
}

}  // namespace host
