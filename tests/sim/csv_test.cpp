// csv_test.cpp - the runner's CSV dialect (files/csv.h): records split into
// fields as both the place reader and the track reader see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/csv.h"

namespace {

// Runs short literal texts through sim::CsvReader and compares what comes out with records written
// by hand, each a line number and its fields. The helper drains a reader into a vector, which
// gtest compares by the equality here and prints through the stream operator when a row fails. The
// header name lookups are checked directly, without a reader.
struct Record {
  int line;
  std::vector<std::string> fields;
  bool operator==(const Record& o) const { return line == o.line && fields == o.fields; }
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << r.line << ":";
  for (const std::string& f : r.fields) out << " [" << f << "]";
  return out;
}

// The flag is overwritten with each record, so it ends as the last record's; a text without
// records leaves the caller's value, which must therefore be set beforehand.
std::vector<Record> records(const std::string& text, bool* unclosed = nullptr) {
  sim::CsvReader reader(text);
  sim::CsvRecord r;
  std::vector<Record> out;
  while (reader.next(r)) {
    out.push_back({r.line, r.fields});
    if (unclosed) *unclosed = r.unclosedQuote;
  }
  return out;
}

}  // namespace

// Quotes, separators, line ends and what holds no record, each with the
// line an editor shows it on.
TEST(Csv, recordsSplitAsTheFileWritesThem) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Record> records;
  } cases[] = {
      {"blanks trimmed, empty fields kept", " a , b ,,\n", {{1, {"a", "b", "", ""}}}},
      {"quotes keep separators, blanks and doubled quotes", "\"a, b\" , \" c \",\"d\"\"e\",x\"y\n",
       {{1, {"a, b", " c ", "d\"e", "x\"y"}}}},
      {"a quoted field holds line ends; the next record keeps its line", "\"Tokyo\nStation\",1\r\n2,\"x\r\ny\"\n3,z\n",
       {{1, {"Tokyo\nStation", "1"}}, {3, {"2", "x\r\ny"}}, {5, {"3", "z"}}}},
      {"LF, CRLF and a lone CR each end a line", "a,1\r\nb,2\rc,3\nd,4", {{1, {"a", "1"}}, {2, {"b", "2"}}, {3, {"c", "3"}}, {4, {"d", "4"}}}},
      {"a byte order mark, blank and comment lines hold no record", "\xEF\xBB\xBF# head\n\n \t\n  # note\na\n",
       {{5, {"a"}}}},
      {"tabs when the first line has no comma", "a\tb;c\n1\t2,3\n", {{1, {"a", "b;c"}}, {2, {"1", "2,3"}}}},
      {"semicolons when it has neither", "a;b\n1;2,5\n", {{1, {"a", "b"}}, {2, {"1", "2,5"}}}},
      {"a comma in quotes tells no separator", "\"a,b\";c\n", {{1, {"a,b", "c"}}}},
      {"the separator comes from the first record, past comments", "# a;b\nx,y;z\n", {{2, {"x", "y;z"}}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(records(c.text), c.records) << c.what;

  bool unclosed = false;
  EXPECT_EQ(records("a,1\n\"b,2\nc,3\n", &unclosed), (std::vector<Record>{{1, {"a", "1"}}, {2, {"b,2\nc,3\n"}}}));
  EXPECT_TRUE(unclosed);
}

// Header names, English and Japanese, one list for every reader.
TEST(Csv, columnsAreNamedOnce) {
  struct Case {
    const char* name;
    sim::CsvColumn column;
  } cases[] = {
      {"Name", sim::CsvColumn::Name},  {"地点名", sim::CsvColumn::Name}, {" LATITUDE ", sim::CsvColumn::Lat},
      {"緯度", sim::CsvColumn::Lat},    {"lng", sim::CsvColumn::Lon},     {"経度", sim::CsvColumn::Lon},
      {"Timestamp", sim::CsvColumn::Time}, {"時刻", sim::CsvColumn::Time}, {"日時", sim::CsvColumn::Time},
      {"Date", sim::CsvColumn::Date},  {"日付", sim::CsvColumn::Date},   {"No", sim::CsvColumn::None},
      {"", sim::CsvColumn::None},      {"latitude2", sim::CsvColumn::None},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::csvColumnNamed(c.name), c.column) << c.name;
  // Two headers name the latitude here; the first one's index, 1, is expected.
  EXPECT_EQ(sim::csvColumnIn({"No", "Lat", "Latitude"}, sim::CsvColumn::Lat), 1u);
  EXPECT_FALSE(sim::csvColumnIn({"No", "Lat"}, sim::CsvColumn::Lon));
}
