// make_glyph_table.cpp - the build's glyph table generator: renders, through
// the device's own gdi/glyph_render, the glyphs a start-up draws (printable
// ASCII and the Japanese of the tool's window, menu bar, file dialog and
// exit box, at both default cell heights) from the font file the build
// found, and writes them as a C++ source for gdi/glyph_table.h. Without a
// usable font it writes an empty table, which the device never takes.
//
//   make_glyph_table OUT.cpp FONT_FILE FACE_INDEX
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "gdi/glyph_render.h"

namespace {

constexpr int CELL_HEIGHTS[] = {12, 24};  // the default text heights, narrow and wide screens
const char32_t* const START_UP_JAPANESE = U"いえかしすはまォカキスセタトニムメャュラルンヴー了報情終？";

std::vector<char32_t> startUpCharacters() {
  std::vector<char32_t> chars;
  for (char32_t c = 0x20; c < 0x7F; ++c) chars.push_back(c);
  for (const char32_t* c = START_UP_JAPANESE; *c; ++c) chars.push_back(*c);
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_glyph_table OUT.cpp FONT_FILE FACE_INDEX\n";
    return 2;
  }
  std::string out = argv[1], file = argv[2];
  int index = std::atoi(argv[3]);
  dev::GlyphFace face;
  struct stat st {};
  bool usable = !file.empty() && stat(file.c_str(), &st) == 0 && face.open(file, index, true);
  std::string glyphs, ink;
  size_t count = 0, inkSize = 0;
  if (usable) {
    for (int cell : CELL_HEIGHTS) {
      FT_Size size = face.newSize(cell);
      for (char32_t c : startUpCharacters()) {
        dev::Glyph g = face.render(size, cell, false, c);
        glyphs += "  {" + std::to_string(cell) + ", false, " + std::to_string(static_cast<uint32_t>(c)) + ", " +
                  std::to_string(g.left) + ", " + std::to_string(g.top) + ", " + std::to_string(g.width) + ", " +
                  std::to_string(g.rows) + ", " + std::to_string(g.advance) + ", " + std::to_string(inkSize) + "},\n";
        for (uint8_t b : g.ink) ink += b ? "1," : "0,";
        if (!g.ink.empty()) ink += "\n";
        inkSize += g.ink.size();
        ++count;
      }
    }
  }
  int64_t timeNs = usable ? int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec : 0;
  dev::CellMetrics m = usable ? face.metrics() : dev::CellMetrics{};
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << "// Written by make_glyph_table from " << (usable ? file : "no font") << "; do not edit.\n"
    << "#include \"gdi/glyph_table.h\"\n\nnamespace dev {\nnamespace {\n";
  if (count) {
    o << "const TableGlyph GLYPHS[] = {\n" << glyphs << "};\n";
    o << "const uint8_t INK[] = {\n" << (inkSize ? ink : "0,") << "};\n";
  }
  o << "}  // namespace\n\nconst GlyphTable GLYPH_TABLE = {" << quoted(usable ? file : "") << ", " << index << ", "
    << (usable ? static_cast<uint64_t>(st.st_size) : 0) << "u, " << timeNs << ", {" << m.cellAscent << ", "
    << m.cellUnits << ", " << m.em << "}, " << (count ? "GLYPHS" : "nullptr") << ", " << count << ", "
    << (count ? "INK" : "nullptr") << "};\n\n}  // namespace dev\n";
  o.close();
  if (!o) {
    std::cerr << "make_glyph_table: could not write " << out << "\n";
    return 1;
  }
  return 0;
}
