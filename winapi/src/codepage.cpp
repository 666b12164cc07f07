// codepage.cpp - MultiByteToWideChar and WideCharToMultiByte for the
// system default code page (code page 932, Japanese) and UTF-8.
//
// Code page 932 tables are built once from glibc's iconv under the name
// "CP932", which carries the platform's table (0x5C is the backslash, 0x7E
// the tilde, 0x8160 is U+FF5E, and the NEC and IBM rows). Five lone bytes
// that iconv rejects are mapped here as the platform maps them: 0x80 ->
// U+0080, 0xA0 -> U+F8F0, 0xFD..0xFF -> U+F8F1..U+F8F3.
//
// Invalid code page 932 input (the platform substitutes, it never fails
// the whole text unless MB_ERR_INVALID_CHARS is given):
//   - a lead byte followed by a trail byte (0x40..0x7E, 0x80..0xFC) whose
//     pair has no character becomes one U+30FB (the code page's default
//     character, the katakana middle dot) for the pair;
//   - a lead byte followed by anything else, or at the end of the input,
//     becomes one U+30FB and the following byte is read on its own.
// UTF-8 converts by the text module's rules (wtext.h).
// On output, a character code page 932 lacks becomes the caller's default
// character ("?" when none is given), one per character (a surrogate pair
// counts as one).
#include <iconv.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "wtext.h"

namespace wtext {
namespace {

constexpr WCHAR CP932_DEFAULT_UNICODE = 0x30FB;
constexpr UINT CODE_PAGE_932 = 932;

bool isTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

struct Cp932Tables {
  std::array<WCHAR, 256> single{};         // 0 with a nonzero byte: not a single-byte character
  std::vector<WCHAR> pairs;                // (lead << 8 | trail) -> unit, 0 = none
  std::vector<uint16_t> encode;            // unit -> byte or (lead << 8 | trail), 0 = none
};

// Converts all of in through cd, which drops what it cannot convert
// (//IGNORE); gives the output. A call that stops at input it cannot get
// past skips that one unit of unitBytes.
std::string convertAll(iconv_t cd, const std::string& in, size_t unitBytes) {
  std::string out(in.size() * 2 + 16, '\0');
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    char* before = inp;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) throw std::runtime_error("iconv needs more room for the CP932 table");
    if (inp == before) {
      size_t skip = std::min(unitBytes, inLeft);
      inp += skip;
      inLeft -= skip;
    }
  }
  out.resize(out.size() - outLeft);
  return out;
}

// Each candidate is converted behind a marker character that converts to
// itself (U+0001, byte 0x01, which no pair and no other character produces),
// all in one iconv pass: the output between two markers is the candidate's
// conversion, empty when it has none. Calls take(i, piece, size) for the
// i-th candidate's output; gives the number of markers found.
template <class Take>
size_t eachAfterMarker(const std::string& converted, size_t markerBytes, Take take) {
  const char* p = converted.data();
  const char* end = p + converted.size();
  const auto isMarker = [&](const char* q) { return q[0] == '\x01' && (markerBytes == 1 || q[1] == 0); };
  size_t count = 0;
  while (p + markerBytes <= end && isMarker(p)) {
    const char* piece = p + markerBytes;
    const char* q = piece;
    while (q + markerBytes <= end && !isMarker(q)) q += markerBytes;
    take(count++, piece, static_cast<size_t>(q - piece));
    p = q;
  }
  return count;
}

Cp932Tables buildTables() {
  iconv_t toUnicode = iconv_open("UTF-16LE//IGNORE", "CP932");
  iconv_t fromUnicode = iconv_open("CP932//IGNORE", "UTF-16LE");
  if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("iconv lacks the CP932 code page");
  Cp932Tables t;
  t.pairs.assign(0x10000, 0);
  t.encode.assign(0x10000, 0);
  // Single bytes and pairs, each behind the marker byte.
  std::vector<int> codes;
  codes.reserve(12000);
  std::string in;
  in.reserve(0x10000 * 4);
  for (int b = 2; b < 256; ++b) {
    if (isCp932LeadByte(static_cast<unsigned char>(b))) continue;
    codes.push_back(b);
    in += '\x01';
    in += static_cast<char>(b);
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isCp932LeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
      codes.push_back(lead << 8 | trail);
      in += '\x01';
      in += static_cast<char>(lead);
      in += static_cast<char>(trail);
    }
  }
  t.single[1] = 1;
  const auto unitAt = [](const char* piece) {
    return static_cast<WCHAR>(static_cast<unsigned char>(piece[0]) | static_cast<unsigned char>(piece[1]) << 8);
  };
  size_t found = eachAfterMarker(convertAll(toUnicode, in, 1), 2, [&](size_t i, const char* piece, size_t size) {
    if (size != 2 || i >= codes.size()) return;  // none, or more than one unit
    WCHAR u = unitAt(piece);
    int code = codes[i];
    if (code < 0x100) t.single[code] = u;
    else if (t.single[code & 0xFF] != u) t.pairs[code] = u;  // else: a rejected pair's trail byte read alone
  });
  if (found != codes.size()) throw std::runtime_error("iconv's CP932 table could not be read");
  t.single[0x80] = 0x0080;
  t.single[0xA0] = 0xF8F0;
  t.single[0xFD] = 0xF8F1;
  t.single[0xFE] = 0xF8F2;
  t.single[0xFF] = 0xF8F3;
  // The encoder is iconv's own choice among duplicates (the NEC-selected
  // and IBM rows share characters), which is the platform's.
  std::vector<uint32_t> units;
  units.reserve(0x10000);
  in.clear();
  for (uint32_t u = 2; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    units.push_back(u);
    in += '\x01';
    in += '\0';
    in += static_cast<char>(u & 0xFF);
    in += static_cast<char>(u >> 8);
  }
  t.encode[1] = 1;
  found = eachAfterMarker(convertAll(fromUnicode, in, 2), 1, [&](size_t i, const char* out, size_t size) {
    if (i >= units.size()) return;
    if (size == 1) t.encode[units[i]] = static_cast<unsigned char>(out[0]);
    if (size == 2)
      t.encode[units[i]] =
          static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
  });
  if (found != units.size()) throw std::runtime_error("iconv's CP932 table could not be read");
  t.encode[0x0080] = 0x80;
  t.encode[0xF8F0] = 0xA0;
  t.encode[0xF8F1] = 0xFD;
  t.encode[0xF8F2] = 0xFE;
  t.encode[0xF8F3] = 0xFF;
  iconv_close(toUnicode);
  iconv_close(fromUnicode);
  return t;
}

const Cp932Tables& tables() {
  static const Cp932Tables t = buildTables();
  return t;
}

bool isHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool isCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::u16string decodeCp932(std::string_view bytes, bool* invalid) {
  const Cp932Tables& t = tables();
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) {
      out.push_back(0);
    } else if (!isCp932LeadByte(b)) {
      out.push_back(t.single[b]);
    } else if (i + 1 < bytes.size() && isTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
      WCHAR u = t.pairs[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
      ++i;
      if (!u) {
        u = CP932_DEFAULT_UNICODE;
        if (invalid) *invalid = true;
      }
      out.push_back(u);
    } else {
      out.push_back(CP932_DEFAULT_UNICODE);
      if (invalid) *invalid = true;
    }
  }
  return out;
}

std::string encodeCp932(std::u16string_view text, std::string_view defaultChar, bool* usedDefault) {
  const Cp932Tables& t = tables();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    WCHAR c = text[i];
    uint16_t code = c ? t.encode[c] : 0;
    if (c == 0) {
      out.push_back(0);
    } else if (code) {
      if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) ++i;
      out.append(defaultChar);
      if (usedDefault) *usedDefault = true;
    }
  }
  return out;
}

}  // namespace wtext

namespace {

enum class CodePage { Cp932, Utf8, Unknown };

CodePage codePage(UINT cp) {
  // The device is a Japanese one: its ANSI and OEM code pages are both 932.
  if (cp == CP_ACP || cp == CP_OEMCP || cp == wtext::CODE_PAGE_932) return CodePage::Cp932;
  if (cp == CP_UTF8) return CodePage::Utf8;
  return CodePage::Unknown;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wideChar,
                        int wideCharCount) {
  CodePage page = codePage(cp);
  if (page == CodePage::Unknown || !multiByte || multiByteCount == 0 || multiByteCount < -1 ||
      wideCharCount < 0 || (wideCharCount > 0 && !wideChar))
    return fail(ERROR_INVALID_PARAMETER);
  // -1: the text up to and including its terminator.
  size_t size = multiByteCount == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(multiByteCount);
  std::string_view bytes(multiByte, size);
  bool invalid = false;
  std::u16string text = page == CodePage::Cp932 ? wtext::decodeCp932(bytes, &invalid) : wtext::utf16(bytes, &invalid);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return fail(ERROR_NO_UNICODE_TRANSLATION);
  if (wideCharCount == 0) return static_cast<int>(text.size());
  if (text.size() > static_cast<size_t>(wideCharCount)) return fail(ERROR_INSUFFICIENT_BUFFER);
  text.copy(wideChar, text.size());
  return static_cast<int>(text.size());
}

int WideCharToMultiByte(UINT cp, DWORD /*flags*/, LPCWSTR wideChar, int wideCharCount, LPSTR multiByte,
                        int multiByteCount, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  CodePage page = codePage(cp);
  if (page == CodePage::Unknown || !wideChar || wideCharCount == 0 || wideCharCount < -1 ||
      multiByteCount < 0 || (multiByteCount > 0 && !multiByte))
    return fail(ERROR_INVALID_PARAMETER);
  // UTF-8 has no default character: the platform refuses one.
  if (page == CodePage::Utf8 && (defaultChar || usedDefaultChar)) return fail(ERROR_INVALID_PARAMETER);
  size_t size = wideCharCount == -1 ? wcslen(wideChar) + 1 : static_cast<size_t>(wideCharCount);
  std::u16string_view text(wideChar, size);
  std::string bytes;
  if (page == CodePage::Utf8) {
    bytes = wtext::utf8(text);
  } else {
    // The default character is one character of the code page: a lead byte
    // takes its trail byte with it.
    std::string_view fallback = "?";
    if (defaultChar && defaultChar[0]) {
      size_t n = wtext::isCp932LeadByte(static_cast<unsigned char>(defaultChar[0])) && defaultChar[1] ? 2 : 1;
      fallback = std::string_view(defaultChar, n);
    }
    bool used = false;
    bytes = wtext::encodeCp932(text, fallback, &used);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  if (multiByteCount == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(multiByteCount)) return fail(ERROR_INSUFFICIENT_BUFFER);
  bytes.copy(multiByte, bytes.size());
  return static_cast<int>(bytes.size());
}
