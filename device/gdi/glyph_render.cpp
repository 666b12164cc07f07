// glyph_render.cpp - FreeType's side of the device's text: opening the face,
// its cell metrics, sizes, and rendering a glyph to one-bit ink.
#include "gdi/glyph_render.h"

#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <stdexcept>

namespace dev {

namespace {

void copyBitmap(FT_GlyphSlot slot, Glyph& g) {
  const FT_Bitmap& b = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  g.ink.assign(static_cast<size_t>(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x) {
      bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
      g.ink[static_cast<size_t>(y) * g.width + x] = on ? 1 : 0;
    }
  }
}

}  // namespace

int CellMetrics::emPixels(int cellHeight) const {
  return std::max(1, static_cast<int>((int64_t{cellHeight} * em + cellUnits / 2) / cellUnits));
}

int CellMetrics::ascent(int cellHeight) const {
  return static_cast<int>((int64_t{cellHeight} * cellAscent + cellUnits / 2) / cellUnits);
}

int CellMetrics::halfWidth(int cellHeight) const { return (emPixels(cellHeight) + 1) / 2; }

GlyphFace::GlyphFace() {
  if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType could not be initialised");
}

GlyphFace::~GlyphFace() {
  if (face_) FT_Done_Face(face_);  // also frees the sizes
  FT_Done_FreeType(library_);
}

bool GlyphFace::open(const std::string& file, int index, bool requireJapanese) {
  if (face_) FT_Done_Face(face_);
  face_ = nullptr;
  if (file.empty() || FT_New_Face(library_, file.c_str(), index, &face_)) {
    face_ = nullptr;
    return false;
  }
  bool unicode = !FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  if (requireJapanese) {
    bool covers = unicode;
    for (char32_t c : JAPANESE_PROBES) covers = covers && FT_Get_Char_Index(face_, c) != 0;
    if (!covers) {
      FT_Done_Face(face_);
      face_ = nullptr;
      return false;
    }
  }
  // The cell is the platform's: the face's Windows ascent and descent,
  // or its ascender and descender when it has no such table.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    metrics_.cellAscent = os2->usWinAscent;
    metrics_.cellUnits = os2->usWinAscent + os2->usWinDescent;
  } else {
    metrics_.cellAscent = face_->ascender;
    metrics_.cellUnits = std::max(1, face_->ascender - face_->descender);
  }
  metrics_.em = std::max<int>(1, face_->units_per_EM);
  return true;
}

CellMetrics GlyphFace::metrics() const { return metrics_; }

FT_Size GlyphFace::newSize(int cellHeight) {
  FT_Size size = nullptr;
  FT_New_Size(face_, &size);
  FT_Activate_Size(size);
  FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(metrics_.emPixels(cellHeight)));
  return size;
}

Glyph GlyphFace::render(FT_Size size, int cellHeight, bool bold, char32_t c) {
  Glyph g;
  FT_Activate_Size(size);
  FT_UInt index = FT_Get_Char_Index(face_, c);
  FT_Int32 flags = FT_LOAD_TARGET_MONO | (bold ? FT_LOAD_NO_BITMAP : FT_LOAD_MONOCHROME);
  if (!FT_Load_Glyph(face_, index, flags)) {
    FT_GlyphSlot slot = face_->glyph;
    if (bold) FT_GlyphSlot_Embolden(slot);
    if (slot->format == FT_GLYPH_FORMAT_BITMAP || !FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) copyBitmap(slot, g);
    // Fixed pitch: every advance is a whole number of half-width cells,
    // so a full-width character is exactly two half-width ones.
    int64_t half = metrics_.halfWidth(cellHeight);
    int64_t advance = (slot->advance.x + 32) >> 6;
    g.advance = static_cast<int>((advance + half / 2) / half * half);
  }
  return g;
}

}  // namespace dev
