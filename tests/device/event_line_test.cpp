// event_line_test.cpp - the one form of an event line that the device's
// runner and the Wine tier's programs write: the object's shape (time,
// name, fields in order) and how its strings are escaped.
#include <gtest/gtest.h>

#include <string>

#include "event_line.h"

namespace {

using eventlog::EventJson;

TEST(EventLine, timeInSecondsThenNameThenFieldsInTheirOrder) {
  struct Case {
    int64_t ms;
    const char* line;
  } cases[] = {
      {0, R"({"t":0.0,"event":"label","text":"x","control":"coord"})"},
      {1000, R"({"t":1.0,"event":"label","text":"x","control":"coord"})"},
      {12345, R"({"t":12.345,"event":"label","text":"x","control":"coord"})"},
      {3600001, R"({"t":3600.001,"event":"label","text":"x","control":"coord"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(eventlog::eventLine(eventlog::eventObject(c.ms, "label", {{"text", "x"}, {"control", "coord"}})), c.line);
  }
}

// Every string of every side goes through this one escaper.
TEST(EventLine, stringsEscapedAsJsonAndIllFormedUtf8Replaced) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;  // the JSON text of the string
  } cases[] = {
      {"plain", "100m Tower", R"("100m Tower")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x00\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"DEL as it stands", "\x7f", "\"\x7f\""},
      {"Japanese as it stands", "東京タワー", "\"東京タワー\""},
      {"line separators as they stand", "\u2028\u2029", "\"\u2028\u2029\""},
      {"four-byte character", "\U0001F5FC", "\"\U0001F5FC\""},
      {"stray continuation byte", "a\x80z", "\"a\uFFFDz\""},
      {"byte never in UTF-8", "a\xffz", "\"a\uFFFDz\""},
      {"sequence cut short, then ASCII", "a\xe6\x9dz", "\"a\uFFFDz\""},
      {"sequence cut short at the end", "a\xe6\x9d", "\"a\uFFFD\""},
      {"overlong slash", "\xc0\xaf", "\"\uFFFD\uFFFD\""},
      {"encoded surrogate", "\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(eventlog::jsonText(EventJson(c.in)), c.out);
    // Within an event line, and parsed back: the line is valid JSON.
    std::string line = eventlog::eventLine(eventlog::eventObject(0, "file", {{"line", c.in}}));
    EXPECT_EQ(line, R"({"t":0.0,"event":"file","line":)" + c.out + "}");
    EXPECT_TRUE(EventJson::accept(line));
  }
}

}  // namespace
