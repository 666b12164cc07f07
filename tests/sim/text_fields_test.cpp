// text_fields_test.cpp - what every reader of the user's text files shares
// (files/text_fields.h): degrees read strictly, blanks trimmed.
#include <gtest/gtest.h>

#include <optional>

#include "files/text_fields.h"

// What counts as decimal degrees, in every reader: a sign, digits with one
// decimal point, an exponent, and nothing else.
TEST(TextFields, decimalDegreesTakeNumbersAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<double> degrees;
  } cases[] = {
      {"35.6586", 35.6586}, {"-139", -139.0},   {"+139.5", 139.5},   {".5", 0.5},
      {"5.", 5.0},          {"1.397454e2", 139.7454}, {"3.5E+1", 35.0}, {"-1e-1", -0.1},
      {"", std::nullopt},   {"+", std::nullopt}, {".", std::nullopt}, {"-.", std::nullopt},
      {"+-5", std::nullopt}, {"--5", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"e5", std::nullopt}, {"1.2.3", std::nullopt}, {" 35.6", std::nullopt}, {"35.6 ", std::nullopt},
      {"35,6", std::nullopt}, {"N35.6", std::nullopt}, {"35.6N", std::nullopt}, {"35°", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x1p3", std::nullopt}, {"1e400", std::nullopt},
      {"３５.６", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::decimalDegrees(c.text), c.degrees) << '"' << c.text << '"';
}

TEST(TextFields, trimmedTakesAsciiBlanksOnly) {
  EXPECT_EQ(sim::trimmed(" \t\r\n a b \r\n\t "), "a b");
  EXPECT_EQ(sim::trimmed(" \t\r\n"), "");
  EXPECT_EQ(sim::trimmed("\u3000東京\u3000"), "\u3000東京\u3000");  // a full-width space is part of the name
  EXPECT_EQ(sim::lowerAscii("Latitude 緯度"), "latitude 緯度");
}
