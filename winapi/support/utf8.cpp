// utf8.cpp - UTF-8 <-> UTF-16, and UTF-16 to code points, by the text
// module's rules (wtext.h).
#include <cstdint>

#include "wtext.h"

namespace wtext {
namespace {

constexpr WCHAR REPLACEMENT = 0xFFFD;

bool isHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string utf16(std::string_view bytes, bool* invalid) {
  std::u16string out;
  // Enough room for the whole result: no sequence yields more units than it has bytes, and a bad
  // one yields a single unit.
  out.reserve(bytes.size());
  size_t i = 0;
  auto bad = [&] {
    out.push_back(REPLACEMENT);
    if (invalid) *invalid = true;
  };
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Zero marks a byte that cannot lead: a stray continuation byte, C0 and C1 (overlong forms
    // only), or F5 and above (past U+10FFFF).
    int length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (!length) {
      bad();
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
    uint32_t cp = b & (0x7F >> length);
    size_t j = 1;
    for (; j < static_cast<size_t>(length) && i + j < bytes.size(); ++j) {
      unsigned char c = static_cast<unsigned char>(bytes[i + j]);
      // The second byte's range excludes overlong forms, surrogates and
      // values beyond U+10FFFF.
      unsigned char lo = 0x80, hi = 0xBF;
      if (j == 1 && b == 0xE0) lo = 0xA0;
      if (j == 1 && b == 0xED) hi = 0x9F;
      if (j == 1 && b == 0xF0) lo = 0x90;
      if (j == 1 && b == 0xF4) hi = 0x8F;
      if (c < lo || c > hi) break;
      cp = cp << 6 | (c & 0x3F);
    }
    // A sequence cut short gives one U+FFFD for the bytes accepted so far; the byte that broke it
    // is read again as a new start. E3 81 41 gives U+FFFD, then 'A'. Since j is at least 1, the
    // loop always advances.
    if (j < static_cast<size_t>(length)) {
      bad();
      i += j;
      continue;
    }
    i += j;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<WCHAR>(cp));
    }
  }
  return out;
}

// The caller must keep i below text.size(). It moves past the unit read, or past both units of a
// surrogate pair.
char32_t nextCodePoint(std::u16string_view text, size_t& i) {
  char32_t cp = text[i];
  if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    ++i;
  } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
    cp = REPLACEMENT;
  }
  ++i;
  return cp;
}

std::string utf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit suffice, as a surrogate pair needs four bytes for its two units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size();) {
    // Lone surrogates arrive as U+FFFD, so the three-byte branch never encodes one.
    uint32_t cp = nextCodePoint(text, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u32string utf32(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) out.push_back(nextCodePoint(text, i));
  return out;
}

// Null gives an empty string; other text must be zero-terminated.
std::string utf8(const WCHAR* text) { return text ? utf8(std::u16string_view(text)) : std::string(); }

}  // namespace wtext
