// wide_text_test.cpp - the wide C runtime for WCHAR: wsprintfW's
// conversions and its 1024-unit cap, the string calls, the two-argument
// tokeniser and the number readers with their 32-bit clamp.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "core/device.h"

namespace {

// Checks the wide runtime calls against tables of input and wanted result, and against buffers
// prefilled with a marker that shows which units were touched. The helpers fmt and tokens turn
// buffer-based calls into values a table can hold; fmt also checks that the returned count equals
// the text's length, and its buffer is larger than the formatter's cap. Many comparisons go
// through dev::utf8 so that a failure prints readable text. The tokeniser keeps its position
// between calls, so the order of those calls is part of what is tested.
template <class... A>
std::u16string fmt(const WCHAR* format, A... args) {
  WCHAR buffer[1100];
  int n = wsprintfW(buffer, format, args...);
  std::u16string text(buffer);
  EXPECT_EQ(n, static_cast<int>(text.size())) << dev::utf8(format);
  return text;
}

TEST(WsprintfTest, ConversionsFlagsWidthAndPrecision) {
  struct Case {
    std::u16string got;
    std::u16string want;
  };
  // Some rows pin rules that are easy to break. The sign counts toward a zero-padded width, so -12
  // in %05d is -0012; a minus flag overrides the zero flag; a width never cuts, so 123 in %02d
  // stays whole. An unknown conversion gives its own letter and a lone percent sign at the end
  // gives nothing, so %q% is q.
  const Case cases[] = {
      {fmt(u"%d", 42), u"42"},
      {fmt(u"%d", -42), u"-42"},
      {fmt(u"%i", INT_MIN), u"-2147483648"},
      {fmt(u"%u", -1), u"4294967295"},
      {fmt(u"%x|%X", 0xBEEF, 255), u"beef|FF"},
      {fmt(u"%x", -1), u"ffffffff"},
      {fmt(u"%c%c", u'A', u'あ'), u"Aあ"},
      {fmt(u"100%%"), u"100%"},
      {fmt(u"[%5d][%-5d]", 42, 42), u"[   42][42   ]"},
      {fmt(u"%02d:%02d", 5, 123), u"05:123"},
      {fmt(u"%05d", -12), u"-0012"},
      {fmt(u"%-05d|", 7), u"7    |"},
      {fmt(u"%.4d", 7), u"0007"},
      {fmt(u"%ld %hd", 70000, 3), u"70000 3"},
      {fmt(u"[%s][%.3s][%6s][%-6s]", u"東京", u"abcdef", u"ab", u"ab"), u"[東京][abc][    ab][ab    ]"},
      {fmt(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
      {fmt(u"%q%"), u"q"},
      {fmt(u"%02d/%02d/%02d,%02d:%02d:%02d,-,-,%d,%d\n", 9, 12, 18, 10, 30, 5, 503068860, -128482120),
       u"09/12/18,10:30:05,-,-,503068860,-128482120\n"},
      {fmt(u"\\%s\\Program Files\\Tessarine\\VontraD%d.exe", u"Storage Card", 10),
       u"\\Storage Card\\Program Files\\Tessarine\\VontraD10.exe"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(dev::utf8(cases[i].got), dev::utf8(cases[i].want)) << "case " << i;
}

TEST(WsprintfTest, OutputStopsAt1023UnitsAndATerminator) {
  std::u16string longText(2000, u'x');
  std::vector<WCHAR> buffer(1100, u'#');
  // The full text would be 2002 units. It is cut to 1023, ab and 1021 x's, which puts the last x
  // at index 1022 and the terminator at 1023.
  int n = wsprintfW(buffer.data(), u"ab%s", longText.c_str());
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buffer[1022], u'x');
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], u'#');  // nothing written past the cap

  // Padding counts toward the cap as well: the field would be 1499 spaces and a 1, so the digit
  // itself is cut off.
  n = wsprintfW(buffer.data(), u"%1500d", 1);
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(buffer[1023], 0);
}

TEST(WideStringTest, CopiesComparisonsAndSearches) {
  WCHAR buffer[16];
  wcscpy(buffer, u"abc");
  wcscat(buffer, u"déf");
  EXPECT_EQ(std::u16string(buffer), u"abcdéf");
  EXPECT_EQ(wcslen(buffer), 6u);
  EXPECT_EQ(wcslen(u""), 0u);

  WCHAR padded[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  // The count is filled up with zeros: two letters and three zeros, while the sixth unit keeps its
  // marker.
  wcsncpy(padded, u"ab", 5);
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0#", 6));
  wcsncpy(padded, u"abcdefgh", 3);  // no terminator when the source is longer
  EXPECT_EQ(padded[2], u'c');
  // This zero is left from the padding of the call before; the three-unit copy wrote no
  // terminator.
  EXPECT_EQ(padded[3], 0);

  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
  EXPECT_EQ(wcscmp(u"東京", u"東京"), 0);
  // Read as a signed 16-bit value, 0xFF21 would be negative and sort before the letter a.
  EXPECT_GT(wcscmp(u"\xFF21", u"a"), 0);  // units compare unsigned
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_NE(wcsncmp(u"abcX", u"abcY", 4), 0);
  EXPECT_EQ(_wcsicmp(u"Storage CARD", u"storage card"), 0);
  EXPECT_EQ(_wcsicmp(u"ÉCOLE", u"école"), 0);
  EXPECT_EQ(_wcsicmp(u"ＡＢ", u"ａｂ"), 0);
  // Order is decided after folding: c comes before d. Unfolded, a (0x61) would sort after A (0x41)
  // and the result would be positive.
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  EXPECT_GT(_wcsicmp(u"abc", u"AB"), 0);

  const WCHAR* path = u"\\SD\\Maps\\main.dat";
  EXPECT_EQ(wcschr(path, u'\\'), path);
  EXPECT_EQ(wcsrchr(path, u'\\'), path + 8);
  // The terminator is part of the searched text, so looking for 0 finds the end and not null.
  EXPECT_EQ(wcschr(path, 0), path + wcslen(path));
  EXPECT_EQ(wcschr(path, u'z'), nullptr);
  EXPECT_EQ(wcsrchr(path, u'z'), nullptr);
  EXPECT_EQ(wcsstr(path, u"Maps"), path + 4);
  EXPECT_EQ(wcsstr(path, u""), path);
  EXPECT_EQ(wcsstr(path, u"maps"), nullptr);
  const WCHAR* retry = u"aab";  // a partial match does not skip the real one
  EXPECT_EQ(wcsstr(retry, u"ab"), retry + 1);
  WCHAR mutableText[] = u"find me";
  // The result points into the caller's buffer, so writing through it changes the original text.
  WCHAR* hit = wcsstr(mutableText, u"me");
  ASSERT_NE(hit, nullptr);
  *hit = u'M';
  EXPECT_EQ(std::u16string(mutableText), u"find Me");
}

std::vector<std::u16string> tokens(std::u16string text, const WCHAR* delimiters) {
  std::vector<std::u16string> out;
  // The tokeniser writes terminators into its text, so it needs a writable copy with its own final
  // zero. The tokens are copied into out before this buffer goes away.
  std::vector<WCHAR> buffer(text.begin(), text.end());
  buffer.push_back(0);
  for (WCHAR* t = wcstok(buffer.data(), delimiters); t; t = wcstok(nullptr, delimiters)) out.push_back(t);
  // Once exhausted, further calls keep giving null.
  EXPECT_EQ(wcstok(nullptr, delimiters), nullptr);
  return out;
}

TEST(WcstokTest, SplitsRowsAndGivesNullWhenTokensAreMissing) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(tokens(u"東京タワー,503068860,128482120", u",\n"), (V{u"東京タワー", u"503068860", u"128482120"}));
  EXPECT_EQ(tokens(u"name,1,2\n", u",\n"), (V{u"name", u"1", u"2"}));
  EXPECT_EQ(tokens(u"name only", u",\n"), (V{u"name only"}));
  // A run of delimiters counts as one and those at the ends are skipped. An empty field therefore
  // vanishes and later fields move up: the second token here is b, not an empty string.
  EXPECT_EQ(tokens(u",,a,,b,", u",\n"), (V{u"a", u"b"}));
  EXPECT_EQ(tokens(u"", u",\n"), V{});
  EXPECT_EQ(tokens(u",\n,", u",\n"), V{});

  // A row missing its third field: the third call gives null, not stale text.
  WCHAR row[] = u"name,42";
  EXPECT_EQ(std::u16string(wcstok(row, u",\n")), u"name");
  EXPECT_EQ(std::u16string(wcstok(nullptr, u",\n")), u"42");
  EXPECT_EQ(wcstok(nullptr, u",\n"), nullptr);

  // A new text restarts the position.
  WCHAR first[] = u"a,b", second[] = u"x,y";
  EXPECT_EQ(std::u16string(wcstok(first, u",")), u"a");
  // Starting on second drops the rest of first: its b is not returned, and the next null call
  // continues with y.
  EXPECT_EQ(std::u16string(wcstok(second, u",")), u"x");
  EXPECT_EQ(std::u16string(wcstok(nullptr, u",")), u"y");
}

TEST(NumberTest, WtolReadsDecimalAndClampsTo32Bits) {
  struct Case {
    const WCHAR* text;
    long want;
  };
  // Reading stops at the first unit that is not a digit, so 0x1A gives 0, and digits must follow
  // the sign directly, so "- 5" gives 0 too. Clamping goes by value and not by length: the long
  // row of zeros ending in 42 is still 42.
  const Case cases[] = {
      {u"123", 123},
      {u"  -45", -45},
      {u"\t\n+7", 7},
      {u"12abc", 12},
      {u"503068860,128482120", 503068860},
      {u"abc", 0},
      {u"", 0},
      {u"-", 0},
      {u"- 5", 0},
      {u"0x1A", 0},
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-2147483649", INT32_MIN},
      {u"99999999999999999999999", INT32_MAX},
      {u"-99999999999999999999999", INT32_MIN},
      {u"000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_wtol(c.text), c.want) << dev::utf8(c.text);
    // The cast loses nothing, because every wanted value already lies within 32 bits.
    EXPECT_EQ(_wtoi(c.text), static_cast<int>(c.want)) << dev::utf8(c.text);
  }
  EXPECT_EQ(_wtol(nullptr), 0);
}

}  // namespace
