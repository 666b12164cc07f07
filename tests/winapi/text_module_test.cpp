// text_module_test.cpp - the text module's rules, the ones the device, the
// runner and the code page calls all follow: UTF-8 in and out with U+FFFD
// for what is not a character, and the fold of names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/device.h"
#include "wtext.h"

namespace {

std::string hex(std::u16string_view text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

TEST(TextModule, utf8InAndOutByOneRule) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
    bool invalid;
  };
  const std::vector<Case> cases = {
      {"ASCII", "a/b", u"a/b", false},
      {"two, three and four bytes", "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x9A\x97", u"é東\U0001F697", false},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", true},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", true},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", true},
      {"stray continuation", "a\x80z", u"a\uFFFDz", true},
      {"cut short at the end", "x\xE6\x9D", u"x\uFFFD", true},
      {"cut short by ASCII", "\xE6\x9Dz", u"\uFFFDz", true},
      {"no such lead byte", "\xFF", u"\uFFFD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool invalid = false;
    EXPECT_EQ(hex(wtext::utf16(c.bytes, &invalid)), hex(c.units));
    EXPECT_EQ(invalid, c.invalid);
    // The device's names are the module's functions.
    EXPECT_EQ(hex(dev::utf16(c.bytes)), hex(c.units));
    if (!c.invalid) {
      EXPECT_EQ(wtext::utf8(c.units), c.bytes);
    }
  }
  // Out: a lone surrogate is U+FFFD, a pair one character; null is "".
  EXPECT_EQ(wtext::utf8(std::u16string(u"a\xD800z\xDC00")), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  EXPECT_EQ(wtext::utf8(std::u16string(u"\xD83D\xDE97")), "\xF0\x9F\x9A\x97");
  EXPECT_EQ(wtext::utf8(static_cast<const WCHAR*>(nullptr)), "");
  EXPECT_EQ(wtext::utf32(std::u16string(u"a\xD800\xD83D\xDE97\xDC00")), U"a\uFFFD\U0001F697\uFFFD");
}

TEST(TextModule, namesFoldLatinLettersOnly) {
  struct Case {
    char16_t unit;
    char16_t fold;
  };
  const std::vector<Case> cases = {
      {u'A', u'a'},      {u'Z', u'z'},      {u'a', u'a'},      {u'@', u'@'},
      {u'À', u'à'},      {u'Þ', u'þ'},      {u'×', u'×'},      {u'ß', u'ß'},
      {u'Ā', u'ā'},      {u'Ĳ', u'ĳ'},      {u'İ', u'İ'},      {u'Ĺ', u'ĺ'},
      {u'Ŋ', u'ŋ'},      {u'Ÿ', u'ÿ'},      {u'Ž', u'ž'},      {u'Ａ', u'ａ'},
      {u'Ｚ', u'ｚ'},      {u'Α', u'Α'},      {u'Д', u'Д'},      {u'ア', u'ア'},
      {u'東', u'東'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(std::u16string(1, c.unit)));
    EXPECT_EQ(wtext::foldCase(c.unit), c.fold);
    EXPECT_EQ(dev::foldCase(c.unit), c.fold);
  }
  EXPECT_TRUE(wtext::sameName(u"\\Storage Card\\ĀＢ.txt", u"\\STORAGE CARD\\āｂ.TXT"));
  EXPECT_FALSE(wtext::sameName(u"Дом", u"дом"));
  EXPECT_FALSE(wtext::sameName(u"ab", u"abc"));
  // A class name is found by the same fold.
  EXPECT_TRUE(dev::sameName(u"ÉCRAN", u"écran"));
}

}  // namespace
