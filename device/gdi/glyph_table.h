// glyph_table.h - the glyphs a start-up draws, rendered when the device is
// built (by glyph_table/make_glyph_table.cpp through gdi/glyph_render, from
// the font file the build found) and compiled in. The device takes them in
// place of FreeType's work only while the font file is still the one they
// were rendered from: its path, size and modification time.
#ifndef VTALARM_DEVICE_GDI_GLYPH_TABLE_H
#define VTALARM_DEVICE_GDI_GLYPH_TABLE_H

#include <cstddef>
#include <cstdint>

#include "gdi/glyph_render.h"

namespace dev {

struct TableGlyph {
  int cellHeight;
  bool bold;
  char32_t c;
  int left, top, width, rows, advance;
  size_t ink;  // offset of its width * rows ink bytes in GlyphTable::ink
};

struct GlyphTable {
  const char* file;  // empty when the build found no font
  int index;
  uint64_t fileSize;
  int64_t fileTimeNs;  // modification time, nanoseconds since the epoch
  CellMetrics metrics;
  const TableGlyph* glyphs;  // ordered by cell height, bold, character
  size_t count;
  const uint8_t* ink;
};

extern const GlyphTable GLYPH_TABLE;

// Whether `table` was rendered from the font file that is at `file` now.
bool tableFitsFont(const GlyphTable& table, const char* file, int index);

// The table's glyph for a cell height, weight and character, or null.
const TableGlyph* findTableGlyph(const GlyphTable& table, int cellHeight, bool bold, char32_t c);
Glyph tableGlyph(const GlyphTable& table, const TableGlyph& entry);

}  // namespace dev

#endif
