// shown_text.cpp - escaping bytes that are no printable UTF-8 text.
#include "files/shown_text.h"

#include <cstdio>

namespace sim {

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  // The lead byte's high bits give the length: 0xC3 starts two bytes, while a stray continuation
  // byte such as 0x82 gives 0.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  // Indexed by length, the smallest code point that needs that many bytes: C0 AF decodes to 0x2F,
  // below 0x80, so it is refused.
  static const uint32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < LEAST[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;  // overlong, too big, surrogate
  return n;
}

void escapeByte(std::string& out, unsigned char b) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", b);
  out += hex;
}

}  // namespace

// A backslash is printable and passes unchanged, so the result cannot be turned back into the
// original bytes with certainty.
std::string shownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A run of printable ASCII goes as it is, in one piece.
    size_t plain = i;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) - 0x20u < 0x5Fu) ++plain;
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    size_t n = utf8Length(text, i);
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Besides the ASCII controls, this catches U+0080 to U+009F, which are valid UTF-8 encoded as
    // C2 80 to C2 9F.
    bool control = n == 1 ? (b < 0x20 || b == 0x7F)
                          : n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n == 0 || control) {
      // An invalid sequence costs one byte only, so the scan picks up good text right after it: E2
      // 82 41 becomes "\xE2\x82A".
      for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) escapeByte(out, static_cast<unsigned char>(text[i + k]));
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// Splitting at newlines first keeps them as line ends; shownText() alone would turn each into
// "\x0A".
std::string shownLines(std::string_view text) {
  std::string out;
  for (size_t start = 0;;) {
    size_t end = text.find('\n', start);
    out += shownText(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

std::string shownPath(const std::filesystem::path& path) { return shownText(path.native()); }

// Rounds down to whole seconds: 3723999 ms gives "1 h 02 min 03 s".
std::string durationText(uint64_t ms) {
  unsigned long long s = ms / 1000;
  char text[48];
  if (s >= 3600) std::snprintf(text, sizeof text, "%llu h %02llu min %02llu s", s / 3600, s / 60 % 60, s % 60);
  else if (s >= 60) std::snprintf(text, sizeof text, "%llu min %02llu s", s / 60, s % 60);
  else std::snprintf(text, sizeof text, "%llu s", s);
  return text;
}

}  // namespace sim
