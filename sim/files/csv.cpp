// csv.cpp - CSV records split into fields, column names, fields written.
#include "files/csv.h"

#include <array>
#include <utility>

#include "files/text_fields.h"

namespace sim {

CsvColumn csvColumnNamed(std::string_view field) {
  static const std::array<std::pair<std::string_view, CsvColumn>, 18> NAMES = {{
      {"name", CsvColumn::Name},     {"名前", CsvColumn::Name},   {"名称", CsvColumn::Name},
      {"地点名", CsvColumn::Name},   {"lat", CsvColumn::Lat},     {"latitude", CsvColumn::Lat},
      {"緯度", CsvColumn::Lat},      {"lon", CsvColumn::Lon},     {"lng", CsvColumn::Lon},
      {"long", CsvColumn::Lon},      {"longitude", CsvColumn::Lon}, {"経度", CsvColumn::Lon},
      {"time", CsvColumn::Time},     {"timestamp", CsvColumn::Time}, {"日時", CsvColumn::Time},
      {"時刻", CsvColumn::Time},     {"date", CsvColumn::Date},   {"日付", CsvColumn::Date},
  }};
  std::string f = lowerAscii(trimmed(field));
  if (f.empty()) return CsvColumn::None;
  for (const auto& [text, column] : NAMES)
    if (f == text) return column;
  return CsvColumn::None;
}

std::optional<size_t> csvColumnIn(const std::vector<std::string>& header, CsvColumn column) {
  for (size_t i = 0; i < header.size(); ++i)
    if (csvColumnNamed(header[i]) == column) return i;
  return std::nullopt;
}

char csvSeparatorOf(std::string_view firstLine) {
  bool quoted = false, tab = false, semicolon = false;
  for (char c : firstLine) {
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    else if (quoted) continue;
    else if (c == ',') return ',';
    else if (c == '\t') tab = true;
    else if (c == ';') semicolon = true;
  }
  return tab ? '\t' : semicolon ? ';' : ',';
}

namespace {

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The end of the line starting at `at` (the index of its line end, or the
// text's size).
size_t lineEnd(std::string_view text, size_t at) {
  while (at < text.size() && !isLineEnd(text[at])) ++at;
  return at;
}

// Past the line end at `at` (a carriage return and line feed are one).
size_t pastLineEnd(std::string_view text, size_t at) {
  if (at < text.size() && text[at] == '\r') ++at;
  else if (at < text.size()) return at + 1;
  if (at < text.size() && text[at] == '\n') ++at;
  return at;
}

void trimInPlace(std::string& s) {
  size_t b = s.find_last_not_of(BLANKS);
  if (b == std::string::npos) return s.clear();
  s.erase(b + 1);
  s.erase(0, s.find_first_not_of(BLANKS));
}

struct Split {
  size_t end = 0;            // where the record stops: past its line end
  int lineEnds = 0;          // the line ends it holds, its own included
  bool unclosedQuote = false;
};

// The fields of the record at text[at..] into `fields` (their storage
// reused); with endsAtLine false, a line end outside quotes is a character
// of its field and the record runs to the end of the text.
Split splitRecord(std::string_view text, size_t at, char separator, bool endsAtLine, std::vector<std::string>& fields) {
  Split out;
  size_t count = 0;
  auto nextField = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    fields[count].clear();
    return fields[count++];
  };
  std::string* f = &nextField();
  bool quoted = false, wasQuoted = false;
  while (at < text.size()) {
    char c = text[at];
    if (quoted) {
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        *f += '"';
        at += 2;
        continue;
      }
      if (c == '"') {
        quoted = false;
      } else {
        *f += c;
        if (c == '\n' || (c == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) ++out.lineEnds;
      }
      ++at;
      continue;
    }
    if (endsAtLine && isLineEnd(c)) {
      at = pastLineEnd(text, at);
      ++out.lineEnds;
      break;
    }
    if (c == '"' && isBlank(*f)) {
      f->clear();
      quoted = wasQuoted = true;
    } else if (c == separator) {
      if (!wasQuoted) trimInPlace(*f);
      f = &nextField();
      wasQuoted = false;
    } else if (!(wasQuoted && (c == ' ' || c == '\t'))) {
      *f += c;
    }
    ++at;
  }
  if (!wasQuoted) trimInPlace(*f);
  fields.resize(count);
  out.end = at;
  out.unclosedQuote = quoted;
  return out;
}

}  // namespace

CsvReader::CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
}

bool CsvReader::next(CsvRecord& record) {
  // Blank and comment lines first.
  for (;;) {
    if (at_ >= text_.size()) return false;
    size_t end = lineEnd(text_, at_);
    std::string_view line = text_.substr(at_, end - at_);
    size_t first = line.find_first_not_of(BLANKS);
    if (first != std::string_view::npos && line[first] != '#') {
      if (separator_ == 0) separator_ = csvSeparatorOf(line);
      break;
    }
    at_ = pastLineEnd(text_, end);
    ++line_;
  }
  record.line = line_;
  Split s = splitRecord(text_, at_, separator_, true, record.fields);
  at_ = s.end;
  line_ += s.lineEnds;
  record.unclosedQuote = s.unclosedQuote;
  return true;
}

std::vector<std::string> splitCsvLine(std::string_view line, char separator) {
  std::vector<std::string> fields;
  splitRecord(line, 0, separator, false, fields);
  return fields;
}

std::string csvField(const std::string& text) {
  // A '#' first would make a record of the field a comment line.
  if (text.find_first_of(",\"\r\n") == std::string::npos && trimmed(text) == text && text.rfind('#', 0) != 0)
    return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace sim
