// text_internal.h - the text machinery behind the wide C runtime and the
// code page calls, shared with the device's streams (fwprintf, fgetws and
// fputws live with the device's storage but format and convert the same
// way). Not part of the platform interface: the tool never sees it.
#ifndef VTALARM_WINAPI_TEXT_INTERNAL_H
#define VTALARM_WINAPI_TEXT_INTERNAL_H

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace wtext {

// The case fold the platform uses for names (file names, registry keys,
// _wcsicmp): ASCII, Latin-1, Latin Extended-A and full-width Latin letters
// fold to lower case; every other unit is its own fold.
WCHAR foldCase(WCHAR c);
std::u16string foldCase(std::u16string_view text);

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

// UTF-8 <-> UTF-16. Invalid bytes and lone surrogates become U+FFFD.
std::u16string decodeUtf8(std::string_view bytes, bool* invalid = nullptr);
std::string encodeUtf8(std::u16string_view text);

}  // namespace wtext

#endif
