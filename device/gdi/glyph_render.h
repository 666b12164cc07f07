// glyph_render.h - one FreeType face and the one-bit glyphs drawn from it:
// the face's cell metrics, a FreeType size for a cell height, and a glyph
// rendered without antialiasing on the fixed half-width pitch. The device's
// text and the build's glyph table generator both render through here, so
// a glyph from the table is the glyph FreeType gives at run time.
#ifndef VTALARM_DEVICE_GDI_GLYPH_RENDER_H
#define VTALARM_DEVICE_GDI_GLYPH_RENDER_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace dev {

struct Glyph {
  int left = 0;     // from the pen position to the bitmap's first column
  int top = 0;      // from the baseline up to the bitmap's first row
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<uint8_t> ink;  // width * rows, 1 where the glyph has ink

  bool operator==(const Glyph&) const = default;
};

// The platform's cell: the face's Windows ascent and descent (or its
// ascender and descender) in font units, and its em.
struct CellMetrics {
  int cellAscent = 0;
  int cellUnits = 1;
  int em = 1;

  int emPixels(int cellHeight) const;   // the em, in pixels, of a cell height
  int ascent(int cellHeight) const;     // baseline below the cell's top
  int halfWidth(int cellHeight) const;  // the half-width cell: half the em, rounded up

  bool operator==(const CellMetrics&) const = default;
};

// The characters every face the device takes must have.
constexpr char32_t JAPANESE_PROBES[] = {0x41, 0x3042, 0x30A2, 0x65E5, 0xFF21};

class GlyphFace {
 public:
  GlyphFace();  // throws std::runtime_error when FreeType cannot start
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  // Opens a face of a font file with its Unicode character map; false
  // when FreeType cannot, or (with requireJapanese) when it lacks one of
  // the probes. The face opened before, if any, is closed first.
  bool open(const std::string& file, int index, bool requireJapanese);
  CellMetrics metrics() const;
  // A size of the face for a cell height; freed with the face.
  FT_Size newSize(int cellHeight);
  Glyph render(FT_Size size, int cellHeight, bool bold, char32_t c);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  CellMetrics metrics_;
};

}  // namespace dev

#endif
