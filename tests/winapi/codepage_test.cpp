// codepage_test.cpp - code page 932 and UTF-8 conversion: the mapping table
// pinned for the rows that differ between Shift-JIS variants, the five lone
// bytes iconv lacks, invalid sequences, and the count conventions with their
// error codes.
#include <windows.h>

#include <string>
#include <vector>

#include "device_fixture.h"

namespace {

// Error codes are kept per process, so these cases run on a device.
class CodePageTest : public testsupport::DeviceFixture {};

std::u16string toWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    int written = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    EXPECT_EQ(written, n);
  }
  return out;
}

std::string toBytes(UINT cp, const std::u16string& text, LPCSTR defaultChar = nullptr, BOOL* used = nullptr) {
  int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, defaultChar, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar, used);
  return out;
}

struct Mapping {
  const char* bytes;
  char16_t unit;
  bool roundTrip;  // the unit encodes back to the same bytes
};

// Rows where Shift-JIS variants differ, the vendor rows, and the lone bytes.
const Mapping MAPPINGS[] = {
    {"\x41", u'A', true},
    {"\x5C", u'\\', true},          // the backslash, not the yen sign
    {"\x7E", u'~', true},           // the tilde, not the overline
    {"\x80", 0x0080, true},         // lone bytes iconv rejects
    {"\xA0", 0xF8F0, true},
    {"\xFD", 0xF8F1, true},
    {"\xFE", 0xF8F2, true},
    {"\xFF", 0xF8F3, true},
    {"\xA1", 0xFF61, true},         // half-width katakana
    {"\xDF", 0xFF9F, true},
    {"\x81\x5C", 0x2015, true},     // horizontal bar
    {"\x81\x60", 0xFF5E, true},     // full-width tilde, not the wave dash
    {"\x81\x61", 0x2225, true},     // parallel to
    {"\x81\x7C", 0xFF0D, true},     // full-width hyphen-minus
    {"\x81\x91", 0xFFE0, true},     // full-width cent
    {"\x81\xCA", 0xFFE2, true},     // full-width not sign
    {"\x82\xA0", u'あ', true},
    {"\x93\x8C", u'東', true},
    {"\x87\x40", 0x2460, true},     // NEC row 13: circled one
    {"\x87\x90", 0x2252, false},    // NEC row 13 duplicate of 0x81E0
    {"\xED\x40", 0x7E8A, false},    // NEC-selected IBM row, encoded as the IBM row
    {"\xFA\x40", 0x2170, true},     // IBM row: small roman numeral one
    {"\xFA\x5C", 0x7E8A, true},
    {"\xFC\x4B", 0x9ED1, true},     // the last character of the table
    {"\xF0\x40", 0xE000, true},     // user-defined area
};

TEST(CodePage932Test, MapsLikeThePlatform) {
  for (const auto& m : MAPPINGS) {
    std::string bytes(m.bytes);
    EXPECT_EQ(toWide(CP_ACP, bytes), std::u16string(1, m.unit)) << "bytes " << std::hex << (int)(unsigned char)bytes[0];
    if (m.roundTrip) {
      EXPECT_EQ(toBytes(CP_ACP, std::u16string(1, m.unit)), bytes) << "unit " << std::hex << (int)m.unit;
    }
  }
  // Duplicates encode to the platform's choice.
  EXPECT_EQ(toBytes(CP_ACP, u"\u2252"), "\x81\xE0");
  EXPECT_EQ(toBytes(CP_ACP, u"\u7E8A"), "\xFA\x5C");
  // A name as the custom information file holds it.
  EXPECT_EQ(toWide(CP_ACP, "\x93\x8C\x8B\x9E\x83\x5E\x83\x8F\x81\x5B"), u"東京タワー");
}

TEST_F(CodePageTest, InvalidCodePage932BecomesTheDefaultCharacter) {
  // An unassigned pair is one default character; a lead byte without a
  // trail byte is one, and the byte after it is read on its own.
  EXPECT_EQ(toWide(CP_ACP, "a\x85\x40z"), u"a\u30FBz");
  EXPECT_EQ(toWide(CP_ACP, "\x81 x"), u"\u30FB x");
  EXPECT_EQ(toWide(CP_ACP, "ab\x81"), u"ab\u30FB");
  EXPECT_EQ(toWide(CP_ACP, std::string("\x81\0", 2)), std::u16string(u"\u30FB\0", 2));

  WCHAR out[8];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\x85\x40", 3, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x82\xA0", 2, out, 8), 1);
}

TEST_F(CodePageTest, Utf8ConvertsAndReplacesInvalidBytes) {
  EXPECT_EQ(toWide(CP_UTF8, "\xE6\x9D\xB1\xF0\x9D\x84\x9E"), u"東\U0001D11E");
  EXPECT_EQ(toBytes(CP_UTF8, u"東\U0001D11E"), "\xE6\x9D\xB1\xF0\x9D\x84\x9E");
  EXPECT_EQ(toWide(CP_UTF8, "a\xC3"), u"a\uFFFD");
  EXPECT_EQ(toWide(CP_UTF8, "\xE3\x81" "A"), u"\uFFFDA");
  EXPECT_EQ(toWide(CP_UTF8, "\xC0\xAF"), u"\uFFFD\uFFFD");      // overlong
  EXPECT_EQ(toWide(CP_UTF8, "\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(toBytes(CP_UTF8, std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  WCHAR out[4];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, out, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, CharactersOutsideCodePage932UseTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(toBytes(CP_ACP, u"aé\U0001F600b", nullptr, &used), "a??b");  // a pair counts once
  EXPECT_TRUE(used);
  EXPECT_EQ(toBytes(CP_ACP, u"é", "*", &used), "*");
  EXPECT_EQ(toBytes(CP_ACP, u"é", "\x81\x45", &used), "\x81\x45");  // a double-byte default
  EXPECT_EQ(toBytes(CP_ACP, u"abc", nullptr, &used), "abc");
  EXPECT_FALSE(used);
  // UTF-8 takes no default character.
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(CodePageTest, CountConventions) {
  WCHAR wide[8];
  // -1: up to and including the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0z", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0z", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"あz");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x82\xA0z", 3, nullptr, 0), 2);

  // Too small: 0, ERROR_INSUFFICIENT_BUFFER, nothing written.
  wide[0] = u'#';
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wide[0], u'#');

  // Parameters the platform refuses.
  const struct {
    UINT cp;
    const char* text;
    int count;
    WCHAR* out;
    int outCount;
  } refused[] = {
      {CP_ACP, "abc", 0, wide, 8},
      {CP_ACP, "abc", -2, wide, 8},
      {CP_ACP, nullptr, 3, wide, 8},
      {CP_ACP, "abc", 3, nullptr, 8},
      {CP_ACP, "abc", 3, wide, -1},
      {1252, "abc", 3, wide, 8},
  };
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(r.cp, 0, r.text, r.count, r.out, r.outCount), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }

  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"あz", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"あz", -1, bytes, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(bytes), "\x82\xA0z");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"あz", -1, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
