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

constexpr int GLYPH_COUNT = static_cast<int>(sizeof(GLYPHS) / sizeof(GLYPHS[0]));
constexpr int LAYOUT_COUNT = 3;
constexpr int MAX_GLYPH_PIXELS = 3 * 12;  // the largest cell, layout "b"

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

const char* artOf(const Glyph& g, ReadoutFontLayout layout) {
  return layout == ReadoutFontLayout::SCALE1     ? g.scale1
         : layout == ReadoutFontLayout::LAYOUT_B ? g.layoutB
                                                 : g.layoutA;
}

// A bitmap's pixels that are not background, in the order the art lists
// them (row by row, top row first): the art read once, not at each paint.
enum InkKind : unsigned char { INK_PIXEL, SOFT_PIXEL, BLACK_ONLY_PIXEL };  // '#', '+', 'x'
struct InkPixel {
  signed char column, row;
  InkKind kind;
};
struct GlyphInk {
  int count = 0;
  int columns = 0, rows = 0;  // the cell the pixels lie in
  InkPixel pixels[MAX_GLYPH_PIXELS];
};

GlyphInk inkOf(const char* art) {
  GlyphInk ink;
  int row = 0, column = 0;
  for (const char* p = art; *p; ++p) {
    if (*p == '/') {
      ++row;
      column = 0;
      continue;
    }
    if ((*p == '#' || *p == '+' || *p == 'x') && ink.count < MAX_GLYPH_PIXELS) {
      InkKind kind = *p == '#' ? INK_PIXEL : *p == '+' ? SOFT_PIXEL : BLACK_ONLY_PIXEL;
      ink.pixels[ink.count++] = InkPixel{static_cast<signed char>(column), static_cast<signed char>(row), kind};
      if (column >= ink.columns) ink.columns = column + 1;
      if (row >= ink.rows) ink.rows = row + 1;
    }
    ++column;
  }
  return ink;
}

struct FontInk {
  GlyphInk glyphs[GLYPH_COUNT][LAYOUT_COUNT];
};

const FontInk& fontInk() {
  static const FontInk ink = [] {
    FontInk f;
    const ReadoutFontLayout layouts[LAYOUT_COUNT] = {ReadoutFontLayout::SCALE1, ReadoutFontLayout::LAYOUT_A,
                                                     ReadoutFontLayout::LAYOUT_B};
    for (int g = 0; g < GLYPH_COUNT; ++g)
      for (int l = 0; l < LAYOUT_COUNT; ++l) f.glyphs[g][l] = inkOf(artOf(GLYPHS[g], layouts[l]));
    return f;
  }();
  return ink;
}

int layoutIndex(ReadoutFontLayout layout) {
  return layout == ReadoutFontLayout::SCALE1 ? 0 : layout == ReadoutFontLayout::LAYOUT_A ? 1 : 2;
}

// The colour of each kind of pixel in the pen's look; CLR_INVALID where it
// is not drawn (the black font's own pixels, smoothed).
struct InkColours {
  COLORREF byKind[3];
  explicit InkColours(bool smooth)
      : byKind{smooth ? SMOOTH_INK : INK, smooth ? SMOOTH_SOFT_INK : SOFT_INK, smooth ? CLR_INVALID : INK} {}
};

void drawInk(const ReadoutPen& pen, const InkColours& colours, int x, int y, const GlyphInk& ink) {
  const bool smooth = pen.smooth;
  const ReadoutPixels& d = pen.direct;
  if (d.pixels && x >= 0 && y >= 0 && x + ink.columns <= d.width && y + ink.rows <= d.height) {
    // The whole cell lies in the buffer: no test of each pixel's place, and
    // the kept pixel found by its address.
    const size_t width = static_cast<size_t>(d.width);
    COLORREF* origin = d.pixels + static_cast<size_t>(y) * width + static_cast<size_t>(x);
    const POINT& k = pen.keepClear;
    const COLORREF* keep = smooth && k.x >= 0 && k.y >= 0 && k.x < d.width && k.y < d.height
                               ? d.pixels + static_cast<size_t>(k.y) * width + static_cast<size_t>(k.x)
                               : nullptr;
    const COLORREF stored[3] = {colours.byKind[0] & d.storedBits, colours.byKind[1] & d.storedBits,
                                colours.byKind[2] & d.storedBits};
    const bool blackOnly = colours.byKind[BLACK_ONLY_PIXEL] != CLR_INVALID;
    for (int i = 0; i < ink.count; ++i) {
      const InkPixel& p = ink.pixels[i];
      if (p.kind == BLACK_ONLY_PIXEL && !blackOnly) continue;
      COLORREF* at = origin + static_cast<size_t>(p.row) * width + static_cast<size_t>(p.column);
      if (at != keep) *at = stored[p.kind];
    }
    return;
  }
  for (int i = 0; i < ink.count; ++i) {
    const InkPixel& p = ink.pixels[i];
    int px = x + p.column, py = y + p.row;
    COLORREF colour = colours.byKind[p.kind];
    if (colour == CLR_INVALID || (smooth && pen.keepClear.x == px && pen.keepClear.y == py)) continue;
    if (!d.pixels) pen.setPixel(pen.context, px, py, colour);
    else if (px >= 0 && py >= 0 && px < d.width && py < d.height)
      d.pixels[static_cast<size_t>(py) * static_cast<size_t>(d.width) + static_cast<size_t>(px)] = colour & d.storedBits;
  }
}

}  // namespace

void drawReadoutGlyphs(const ReadoutPen& pen, int x, int y, const std::u16string& text) {
  if (!pen.setPixel && !pen.direct.pixels) return;
  const Advances& advances = pen.layout == ReadoutFontLayout::SCALE1     ? SCALE1_ADVANCES
                             : pen.layout == ReadoutFontLayout::LAYOUT_B ? LAYOUT_B_ADVANCES
                                                                         : LAYOUT_A_ADVANCES;
  const FontInk& ink = fontInk();
  int layout = layoutIndex(pen.layout);
  const InkColours colours(pen.smooth);
  int cx = x;
  for (char16_t c : text) {
    if (const Glyph* g = glyphOf(c)) drawInk(pen, colours, cx, y, ink.glyphs[g - GLYPHS][layout]);
    cx += advanceOf(advances, c);
  }
}

}  // namespace host
