// place_csv.cpp - make-points' CSV reader: UTF-8 or code page 932 text,
// English or Japanese column names (and so gpsbabel's unicsv), fields split
// at commas, tabs or semicolons.
#include <algorithm>
#include <array>
#include <sstream>

#include "points/make_points.h"
#include "points/place_fields.h"
#include "points/waypoints.h"

namespace sim {

std::vector<std::string> splitCsvLine(const std::string& line, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"' && trimmed(field).empty()) {
      field.clear();
      quoted = wasQuoted = true;
    } else if (c == delimiter) {
      fields.push_back(wasQuoted ? field : trimmed(field));
      field.clear();
      wasQuoted = false;
    } else if (!(wasQuoted && (c == ' ' || c == '\t'))) {
      field += c;
    }
  }
  fields.push_back(wasQuoted ? field : trimmed(field));
  return fields;
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos && trimmed(text) == text) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {

enum class Column { None, Name, Lat, Lon };

Column columnNamed(const std::string& field) {
  static const std::array<std::pair<const char*, Column>, 12> names = {{{"name", Column::Name},
                                                                        {"名前", Column::Name},
                                                                        {"名称", Column::Name},
                                                                        {"地点名", Column::Name},
                                                                        {"lat", Column::Lat},
                                                                        {"latitude", Column::Lat},
                                                                        {"緯度", Column::Lat},
                                                                        {"lon", Column::Lon},
                                                                        {"lng", Column::Lon},
                                                                        {"long", Column::Lon},
                                                                        {"longitude", Column::Lon},
                                                                        {"経度", Column::Lon}}};
  std::string f = lowerAscii(trimmed(field));
  for (const auto& [text, column] : names)
    if (f == text) return column;
  return Column::None;
}

// The delimiter of a file: a comma, unless the first line holds tabs or
// semicolons and no comma.
char delimiterOf(const std::string& firstLine) {
  if (firstLine.find(',') != std::string::npos) return ',';
  if (firstLine.find('\t') != std::string::npos) return '\t';
  if (firstLine.find(';') != std::string::npos) return ';';
  return ',';
}

}  // namespace

WaypointFile parseCsvWaypoints(const std::string& bytes, const std::string& name) {
  WaypointFile out;
  std::string text = bytes.compare(0, 3, "\xef\xbb\xbf") == 0 ? bytes.substr(3) : bytes;
  if (!validUtf8(text)) {
    std::optional<std::string> decoded = utf8FromCp932(text);
    if (!decoded) {
      out.failure = name + ": the text is neither UTF-8 nor code page 932";
      return out;
    }
    text = *decoded;
  }
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  size_t nameCol = 0, latCol = 1, lonCol = 2;
  bool first = true;
  char delimiter = ',';
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string t = trimmed(raw);
    if (t.empty() || t[0] == '#') continue;
    std::string where = name + ":" + std::to_string(line);
    if (first) delimiter = delimiterOf(raw);
    std::vector<std::string> fields = splitCsvLine(raw, delimiter);
    if (first) {
      first = false;
      std::optional<size_t> n, la, lo;
      for (size_t i = 0; i < fields.size(); ++i) {
        Column c = columnNamed(fields[i]);
        if (c == Column::Name && !n) n = i;
        else if (c == Column::Lat && !la) la = i;
        else if (c == Column::Lon && !lo) lo = i;
      }
      if (n || la || lo) {
        if (!n || !la || !lo) {
          out.failure = where + ": the header line needs the columns name, lat and lon (or 名前, 緯度 and 経度)";
          return out;
        }
        nameCol = *n, latCol = *la, lonCol = *lo;
        continue;
      }
      if (fields.size() >= 3 && !decimalDegrees(trimmed(fields[1])) && !decimalDegrees(trimmed(fields[2]))) {
        out.failure = where + ": the first line names no column make-points knows: give a header line "
                              "with name, lat and lon (or 名前, 緯度 and 経度)";
        return out;
      }
    }
    size_t needed = std::max({nameCol, latCol, lonCol}) + 1;
    if (fields.size() < needed) {
      out.problems.push_back(where + ": expected " + std::to_string(needed) + " fields (name,lat,lon), found " +
                             std::to_string(fields.size()));
      continue;
    }
    addPlace(out, where, line, fields[nameCol], fields[latCol], fields[lonCol]);
  }
  if (out.points.empty() && out.problems.empty())
    out.failure = name + ": no waypoints: expected lines \"name,lat,lon\" in degrees";
  return out;
}

}  // namespace sim
