// wtext.h - the one text module of the platform layer: UTF-8 <-> UTF-16,
// the case fold of names, code page 932 and the wide formatter. The wide C
// runtime and the code page calls are built on it, and so are the device
// (events, names, host paths, its streams) and the runner. Not part of the
// platform interface: the tool never sees it.
//
// The rules, the same for every user:
//   - UTF-8 in: each maximal invalid sequence (a stray continuation byte, a
//     byte that starts nothing, a sequence cut short, an overlong form, an
//     encoded surrogate, a value past U+10FFFF) becomes one U+FFFD.
//   - UTF-8 and code points out: a lone surrogate becomes U+FFFD; a pair is
//     one character.
//   - Names (class names, file and folder names, registry keys and values,
//     _wcsicmp) compare by the fold below: ASCII, Latin-1, Latin Extended-A
//     and full-width Latin capitals fold to their small letters, one unit
//     to one unit; every other unit (Greek, Cyrillic, kana, kanji, ...) is
//     its own fold and compares exactly.
#ifndef VTALARM_WINAPI_SUPPORT_WTEXT_H
#define VTALARM_WINAPI_SUPPORT_WTEXT_H

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace wtext {

// The case fold of names (see above).
WCHAR foldCase(WCHAR c);
std::u16string foldCase(std::u16string_view text);
// Two names the platform takes for the same: equal after the fold.
bool sameName(std::u16string_view a, std::u16string_view b);

// wsprintfW-style formatting (%s %d %i %u %x %X %c %%, flags '-' and '0',
// width, precision). At most `limit` units are produced; 0 is no limit.
std::u16string formatWide(const WCHAR* format, va_list args, size_t limit);

// The units of code page 932 text. Invalid sequences become the code page's
// default character U+30FB and set *invalid (when given).
std::u16string decodeCp932(std::string_view bytes, bool* invalid = nullptr);
// UTF-16 to code page 932; a character the code page lacks becomes
// defaultChar and sets *usedDefault (when given).
std::string encodeCp932(std::u16string_view text, std::string_view defaultChar = "?",
                        bool* usedDefault = nullptr);
// True when b starts a double-byte character of code page 932.
bool isCp932LeadByte(unsigned char b);

// UTF-8 -> UTF-16; sets *invalid (when given) when a U+FFFD was put in.
std::u16string utf16(std::string_view bytes, bool* invalid = nullptr);
// UTF-16 -> code points (for drawing); a lone surrogate becomes U+FFFD.
std::u32string utf32(std::u16string_view text);
// The code point at text[i] as utf32 gives it, i moved past its units
// (one, or two for a pair); i must be inside the text.
char32_t nextCodePoint(std::u16string_view text, size_t& i);
// UTF-16 -> UTF-8; a null text gives "".
std::string utf8(std::u16string_view text);
std::string utf8(const WCHAR* text);
// A platform string as a u16string; null gives "".
inline std::u16string toU16(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace wtext

#endif
