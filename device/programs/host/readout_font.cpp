// readout_font.cpp - the read-out font's bitmaps and their drawing through
// a set-pixel callback (see readout_font.h).
//
// Pixel classes of the bitmaps ("/" separates rows, top row first; the
// first column of a row is the cell's origin column):
//   '#'  ink
//   '+'  light ink: the glyph's soft edge; never black
//   'x'  ink that only the black font shows (left out when smoothed)
//   '.'  background
// Without ClearType '#' and 'x' are exactly black and '+' grey; smoothed,
// '#' and '+' are dark and light greys that are never exactly black, 'x'
// not drawn at all.
#include "programs/host/readout_font.h"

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

void drawBitmap(const ReadoutPen& pen, int x, int y, const char* art) {
  int row = 0, column = 0;
  bool keep = pen.smooth;
  for (const char* p = art; *p; ++p) {
    if (*p == '/') {
      ++row;
      column = 0;
      continue;
    }
    int px = x + column++, py = y + row;
    if (keep && pen.keepClear.x == px && pen.keepClear.y == py) continue;
    switch (*p) {
      case '#': pen.setPixel(pen.context, px, py, pen.smooth ? SMOOTH_INK : INK); break;
      case '+': pen.setPixel(pen.context, px, py, pen.smooth ? SMOOTH_SOFT_INK : SOFT_INK); break;
      case 'x':
        if (!pen.smooth) pen.setPixel(pen.context, px, py, INK);
        break;
      default: break;
    }
  }
}

}  // namespace

void drawReadoutGlyphs(const ReadoutPen& pen, int x, int y, const std::u16string& text) {
  if (!pen.setPixel) return;
  const Advances& advances = pen.layout == ReadoutFontLayout::SCALE1     ? SCALE1_ADVANCES
                             : pen.layout == ReadoutFontLayout::LAYOUT_B ? LAYOUT_B_ADVANCES
                                                                         : LAYOUT_A_ADVANCES;
  int cx = x;
  for (char16_t c : text) {
    if (const Glyph* g = glyphOf(c)) {
      const char* art = pen.layout == ReadoutFontLayout::SCALE1     ? g->scale1
                        : pen.layout == ReadoutFontLayout::LAYOUT_B ? g->layoutB
                                                                    : g->layoutA;
      drawBitmap(pen, cx, y, art);
    }
    cx += advanceOf(advances, c);
  }
}

}  // namespace host
