// glyph_table.cpp - looking glyphs up in the build's glyph table, and the
// check that the font file is still the one it was rendered from.
#include "gdi/glyph_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace dev {

// The path is compared as text, so another spelling of the same file's path does not match, and
// the file's contents are never read.
bool tableFitsFont(const GlyphTable& table, const char* file, int index) {
  if (table.count == 0 || !file || !*file || std::strcmp(table.file, file) != 0 || table.index != index) return false;
  struct stat st {};
  if (stat(file, &st) != 0) return false;
  // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
  int64_t timeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return static_cast<uint64_t>(st.st_size) == table.fileSize && timeNs == table.fileTimeNs;
}

const TableGlyph* findTableGlyph(const GlyphTable& table, int cellHeight, bool bold, char32_t c) {
  // This key must follow the order the table is sorted in, or the binary search misses entries;
  // false sorts before true, so regular glyphs precede bold ones.
  auto key = [](const TableGlyph& g) { return std::make_tuple(g.cellHeight, g.bold, g.c); };
  auto wanted = std::make_tuple(cellHeight, bold, c);
  const TableGlyph* end = table.glyphs + table.count;
  const TableGlyph* it = std::lower_bound(table.glyphs, end, wanted,
                                          [&](const TableGlyph& g, const auto& w) { return key(g) < w; });
  // The search stops at the first entry not below the wanted key, which may be another glyph or
  // the end.
  return it != end && key(*it) == wanted ? it : nullptr;
}

// The entry must come from this same table, since its ink offset counts from the table's shared
// array; the bytes are copied, 128 for an 8 by 16 glyph.
Glyph tableGlyph(const GlyphTable& table, const TableGlyph& entry) {
  Glyph g;
  g.left = entry.left;
  g.top = entry.top;
  g.width = entry.width;
  g.rows = entry.rows;
  g.advance = entry.advance;
  const uint8_t* ink = table.ink + entry.ink;
  g.ink.assign(ink, ink + static_cast<size_t>(entry.width) * entry.rows);
  return g;
}

}  // namespace dev
