// text.cpp - text rendering: finds the Japanese face once (the file the
// build found through fontconfig, else fontconfig itself at run time),
// keeps a cache of one-bit glyphs per cell height (from the build's glyph
// table while the font file is the one it was rendered from, else from
// FreeType through gdi/glyph_render), lays text out in lines and draws it
// (DrawTextW and the painting call drawScreenText). The face and its
// caches live for the whole process, so after the first use of a glyph
// drawing it costs no FreeType work.
#include "gdi/text.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/device.h"
#include "gdi/banner_watch.h"
#include "gdi/gdi_state.h"
#include "gdi/glyph_render.h"
#include "gdi/glyph_table.h"
#include "gdi/screen.h"

#ifndef VTA_FONT_FILE
#define VTA_FONT_FILE ""
#define VTA_FONT_INDEX 0
#endif

namespace dev {

namespace {

constexpr int DEFAULT_TEXT_HEIGHT = 12;
constexpr int WIDE_SCREEN = 480;      // at this width and above everything is drawn twice as large
constexpr LONG BOLD_WEIGHT = 600;     // lfWeight from which the face is emboldened
const char* const PREFERRED_FAMILY = "IPAGothic";
const char* const MISSING_FONT =
    "no font covering Japanese was found through fontconfig; install a Japanese font such as the "
    "fonts-ipafont-gothic package (family IPAGothic)";

struct SizeCache {
  FT_Size size = nullptr;  // made on the first glyph the table does not hold
  int cellHeight = 0;
  int ascent = 0;
  bool bold = false;
  std::unordered_map<char32_t, Glyph> glyphs;
  // The ASCII glyphs of `glyphs` found again without hashing (the map's
  // entries never move).
  const Glyph* ascii[128] = {};
};

bool coversJapanese(FcPattern* font) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  for (char32_t c : JAPANESE_PROBES) {
    if (!FcCharSetHasChar(chars, c)) return false;
  }
  return true;
}

bool fileOf(FcPattern* font, std::string& file, int& index) {
  FcChar8* name = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &name) != FcResultMatch || !name) return false;
  file = reinterpret_cast<const char*>(name);
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return true;
}

// The preferred family first (fixed pitch: fontconfig calls the half- and
// full-width cells of a Japanese face "dual" spacing); otherwise the best
// font fontconfig offers for Japanese.
bool findFont(std::string& file, int& index) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  bool found = false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(PREFERRED_FAMILY));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_DUAL);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    found = coversJapanese(match) && fileOf(match, file, index);
    FcPatternDestroy(match);
  }
  if (!found) {
    if (FcFontSet* fonts = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
      for (int i = 0; i < fonts->nfont && !found; ++i) {
        found = coversJapanese(fonts->fonts[i]) && fileOf(fonts->fonts[i], file, index);
      }
      FcFontSetDestroy(fonts);
    }
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

class FontCache {
 public:
  // With the build's glyph table fitting the build's font file, FreeType
  // starts only when a glyph outside the table is drawn.
  FontCache() {
    if (tableFitsFont(GLYPH_TABLE, VTA_FONT_FILE, VTA_FONT_INDEX)) {
      table_ = &GLYPH_TABLE;
      file_ = VTA_FONT_FILE;
      index_ = VTA_FONT_INDEX;
      metrics_ = GLYPH_TABLE.metrics;
    } else {
      openFace();
      metrics_ = face_->metrics();
    }
  }
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  const std::string& file() const { return file_; }

  int cellForEm(int64_t emPixels) const {
    return static_cast<int>(
        std::clamp<int64_t>((emPixels * metrics_.cellUnits + metrics_.em / 2) / metrics_.em, 1, MAX_TEXT_HEIGHT));
  }

  SizeCache& size(int cellHeight, bool bold) {
    cellHeight = std::clamp(cellHeight, 1, MAX_TEXT_HEIGHT);
    if (last_ && last_->cellHeight == cellHeight && last_->bold == bold) return *last_;
    auto& slot = sizes_[{cellHeight, bold}];
    if (!slot) {
      slot = std::make_unique<SizeCache>();
      slot->cellHeight = cellHeight;
      slot->bold = bold;
      slot->ascent = metrics_.ascent(cellHeight);
    }
    last_ = slot.get();
    return *slot;
  }

  const Glyph& glyph(SizeCache& s, char32_t c) {
    if (c < 128 && s.ascii[c]) return *s.ascii[c];
    const Glyph& g = findGlyph(s, c);
    if (c < 128) s.ascii[c] = &g;
    return g;
  }

 private:
  const Glyph& findGlyph(SizeCache& s, char32_t c) {
    auto it = s.glyphs.find(c);
    if (it != s.glyphs.end()) return it->second;
    if (table_) {
      if (const TableGlyph* entry = findTableGlyph(*table_, s.cellHeight, s.bold, c))
        return s.glyphs.emplace(c, tableGlyph(*table_, *entry)).first->second;
    }
    if (!face_) openFace();
    if (!s.size) s.size = face_->newSize(s.cellHeight);
    return s.glyphs.emplace(c, face_->render(s.size, s.cellHeight, s.bold, c)).first->second;
  }

  // The face fontconfig gave the build for the same request, when its file
  // is still there and covers Japanese (found without loading fontconfig);
  // else the face fontconfig finds now.
  void openFace() {
    auto face = std::make_unique<GlyphFace>();
    std::string file = VTA_FONT_FILE;
    int index = VTA_FONT_INDEX;
    if (!face->open(file, index, true)) {
      if (!findFont(file, index)) throw std::runtime_error(MISSING_FONT);
      if (!face->open(file, index, false)) throw std::runtime_error("FreeType could not open the font " + file);
    }
    file_ = file;
    index_ = index;
    face_ = std::move(face);
  }

  std::string file_;
  int index_ = 0;
  const GlyphTable* table_ = nullptr;
  std::unique_ptr<GlyphFace> face_;
  CellMetrics metrics_;
  std::map<std::pair<int, bool>, std::unique_ptr<SizeCache>> sizes_;
  SizeCache* last_ = nullptr;  // the size asked for last (text comes in runs of one size)
};

FontCache& fonts() {
  static FontCache cache;
  return cache;
}

// The lines of a text as parts of it: CR, LF and CR LF end a line unless
// singleLine. (They are single units, so splitting the units splits the
// code points the same way.)
std::vector<std::u16string_view> splitLines(std::u16string_view text, bool singleLine) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size() && !singleLine; ++i) {
    char16_t c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// The sum of the advances of a line's code points (as wtext::utf32 makes
// them).
int64_t lineWidth(SizeCache& s, std::u16string_view line) {
  FontCache& f = fonts();
  int64_t width = 0;
  for (size_t i = 0; i < line.size();) width += f.glyph(s, wtext::nextCodePoint(line, i)).advance;
  return width;
}

struct Box {
  int64_t left, top, right, bottom;
};

// Sets the glyph's ink pixels with its top left at (gx, gy), inside the
// area only: its bitmap is clipped to the area's bounds first, skipped when
// one cover hides all of it, and tested pixel by pixel only where a cover
// reaches into it.
void drawGlyph(gdi::ScreenState& screen, const gdi::Area& a, const Glyph& g, int64_t gx, int64_t gy,
               COLORREF colour) {
  int64_t left = std::max(gx, a.left), top = std::max(gy, a.top);
  int64_t right = std::min(gx + g.width, a.right), bottom = std::min(gy + g.rows, a.bottom);
  if (left >= right || top >= bottom) return;
  bool partlyCovered = false;
  for (const gdi::Cover& c : a.covered) {
    if (c.left <= left && c.right >= right && c.top <= top && c.bottom >= bottom) return;
    partlyCovered = partlyCovered || (c.left < right && c.right > left && c.top < bottom && c.bottom > top);
  }
  for (int64_t py = top; py < bottom; ++py) {
    const uint8_t* ink = g.ink.data() + static_cast<size_t>(py - gy) * g.width + static_cast<size_t>(left - gx);
    COLORREF* row = screen.pixels.data() + static_cast<size_t>(py) * screen.width;
    for (int64_t px = left; px < right; ++px, ++ink)
      if (*ink && (!partlyCovered || a.contains(px, py))) row[px] = colour;
  }
}

// Draws text laid out in box, touching only pixels inside clip (screen
// coordinates throughout).
int renderText(const gdi::Area& clip, const Box& box, const char16_t* text, size_t count, int cellHeight,
               bool bold, COLORREF colour, UINT format, COLORREF background) {
  SizeCache& s = fonts().size(cellHeight, bold);
  bool singleLine = format & DT_SINGLELINE;
  std::vector<std::u16string_view> lines = splitLines(std::u16string_view(text, count), singleLine);
  int64_t height = static_cast<int64_t>(lines.size()) * s.cellHeight;
  int64_t y = box.top;
  if (singleLine && (format & DT_VCENTER)) y = box.top + (box.bottom - box.top - height) / 2;
  gdi::Area a = clip;
  if (!(format & DT_NOCLIP)) {
    a.left = std::max(a.left, box.left);
    a.top = std::max(a.top, box.top);
    a.right = std::min(a.right, box.right);
    a.bottom = std::min(a.bottom, box.bottom);
  }
  gdi::ScreenState& screen = gdi::state();
  colour = gdi::storedColour(screen, colour);
  int64_t lineTop = y;
  for (std::u16string_view line : lines) {
    int64_t width = lineWidth(s, line);
    int64_t x = box.left;
    if (format & DT_CENTER) x = box.left + (box.right - box.left - width) / 2;
    else if (format & DT_RIGHT) x = box.right - width;
    if (background != CLR_INVALID) gdi::fill(a, x, lineTop, x + width, lineTop + s.cellHeight, background);
    int64_t baseline = lineTop + s.ascent;
    if (!a.empty()) {
      for (size_t i = 0; i < line.size();) {
        const Glyph& g = fonts().glyph(s, wtext::nextCodePoint(line, i));
        drawGlyph(screen, a, g, x + g.left, baseline - g.top, colour);
        x += g.advance;
      }
    }
    lineTop += s.cellHeight;
  }
  if (singleLine && (format & DT_VCENTER)) height += y - box.top;
  return static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

}  // namespace

int defaultTextHeight() {
  return screenWidth() >= WIDE_SCREEN ? 2 * DEFAULT_TEXT_HEIGHT : DEFAULT_TEXT_HEIGHT;
}

int fontCellHeight(const LOGFONTW& font) {
  if (font.lfHeight == 0) return defaultTextHeight();
  if (font.lfHeight > 0) return std::min<int>(font.lfHeight, MAX_TEXT_HEIGHT);
  // 64-bit: negating the most negative lfHeight must not overflow.
  return fonts().cellForEm(std::min<int64_t>(-int64_t{font.lfHeight}, MAX_TEXT_HEIGHT));
}

int textWidth(std::u16string_view text, int pixelHeight, bool bold) {
  SizeCache& s = fonts().size(pixelHeight > 0 ? pixelHeight : defaultTextHeight(), bold);
  return static_cast<int>(std::min<int64_t>(lineWidth(s, text), INT32_MAX));
}

int drawScreenText(const RECT& clip, const RECT& box, std::u16string_view text, int pixelHeight,
                   COLORREF colour, UINT format, COLORREF background, bool bold) {
  gdi::Area a;
  a.left = std::max<int64_t>(clip.left, 0);
  a.top = std::max<int64_t>(clip.top, 0);
  a.right = std::min<int64_t>(clip.right, screenWidth());
  a.bottom = std::min<int64_t>(clip.bottom, screenHeight());
  if (!gdi::state().paintCovers.empty()) a.covered = gdi::state().paintCovers.back();
  if (pixelHeight <= 0) pixelHeight = defaultTextHeight();
  return renderText(a, Box{box.left, box.top, box.right, box.bottom}, text.data(), text.size(), pixelHeight,
                    bold, colour, format, background);
}

std::filesystem::path textFontFile() { return fonts().file(); }

}  // namespace dev

// ---- platform call ----

// A negative count means the text runs to its terminator. Returns 0 when
// nothing can be drawn (unknown context, no text or no rectangle).
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  dev::gdi::Dc* d = dev::gdi::dc(dc);
  if (!d || !text || !rect) return 0;
  size_t length = 0;
  if (count < 0) {
    while (text[length]) ++length;
  } else {
    length = static_cast<size_t>(count);
  }
  dev::gdi::noteText(dc, *d, text, length);
  if (length == 0) return 0;
  const dev::gdi::GdiObject* font = dev::gdi::object(d->font);
  LOGFONTW logical = font && font->kind == dev::gdi::GdiObject::Kind::Font ? font->font : LOGFONTW{};
  const dev::gdi::Area& a = dev::gdi::drawingArea(*d);
  dev::Box box{a.originX + rect->left, a.originY + rect->top, a.originX + rect->right, a.originY + rect->bottom};
  COLORREF background = d->bkMode == OPAQUE ? d->bkColour : CLR_INVALID;
  return dev::renderText(a, box, text, length, dev::fontCellHeight(logical), logical.lfWeight >= dev::BOLD_WEIGHT,
                         d->textColour, format, background);
}
