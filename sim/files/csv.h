// csv.h - the runner's one CSV dialect, read by the place reader of
// make-points and the track reader alike, and written by the runner's own
// CSV files:
//   - a UTF-8 byte order mark at the start is passed over;
//   - a line ends at a line feed, a carriage return and line feed, or a
//     carriage return alone; lines are numbered as an editor numbers them;
//   - fields are split at the separator of the file: a comma, unless the
//     first line holds (outside quotes) tabs or semicolons and no comma;
//   - a field is trimmed of blanks (files/text_fields.h), unless it is
//     quoted: "Tokyo, Station", with "" for a quote inside; a quoted field
//     may hold separators and line ends, blanks around its quotes are
//     passed over;
//   - blank lines and lines whose first character (past blanks) is '#'
//     hold no record.
// Column names are told by csvColumnNamed, one list for every reader.
#ifndef VTALARM_SIM_FILES_CSV_H
#define VTALARM_SIM_FILES_CSV_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What a header's field names, case ignored (ASCII), blanks trimmed:
//   Name  "name", "名前", "名称", "地点名"
//   Lat   "lat", "latitude", "緯度"
//   Lon   "lon", "lng", "long", "longitude", "経度"
//   Time  "time", "timestamp", "日時", "時刻"
//   Date  "date", "日付" (a date beside a time of day, as gpsbabel's
//         unicsv writes its points)
enum class CsvColumn { None, Name, Lat, Lon, Time, Date };
CsvColumn csvColumnNamed(std::string_view field);
// The first of the header's fields that names the column.
std::optional<size_t> csvColumnIn(const std::vector<std::string>& header, CsvColumn column);

// The separator a file's first line gives (see above).
char csvSeparatorOf(std::string_view firstLine);

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;               // the line it starts on, from 1
  bool unclosedQuote = false;  // the file ends inside its quoted field
};

// The records of a file's text, one at a time; the text must outlive the
// reader.
class CsvReader {
 public:
  // separator 0: told by the first line that holds a record.
  explicit CsvReader(std::string_view text, char separator = 0);
  // The next record into `record` (its storage is reused); false at the
  // end of the text.
  bool next(CsvRecord& record);
  char separator() const { return separator_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  char separator_ = 0;
};

// One line's fields (a line end inside it is a character of a field).
std::vector<std::string> splitCsvLine(std::string_view line, char separator = ',');
// A field as the runner writes it: quoted when it holds a comma, a quote,
// a line end, blanks at an end or a '#' first, with "" for a quote.
std::string csvField(const std::string& text);

}  // namespace sim

#endif
