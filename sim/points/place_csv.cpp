// place_csv.cpp - make-points' CSV reader: UTF-8 or code page 932 text,
// English or Japanese column names (and so gpsbabel's unicsv), read as
// the runner's CSV (files/csv.h).
#include <algorithm>

#include "files/csv.h"
#include "files/text_fields.h"
#include "points/make_points.h"
#include "points/place_fields.h"
#include "points/waypoints.h"

namespace sim {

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
  CsvReader reader(text);
  CsvRecord record;
  size_t nameCol = 0, latCol = 1, lonCol = 2;
  bool first = true;
  while (reader.next(record)) {
    const std::vector<std::string>& fields = record.fields;
    std::string where = name + ":" + std::to_string(record.line);
    if (record.unclosedQuote) {
      out.points.clear(), out.problems.clear();
      out.failure = where + ": a quote opened on this line is never closed";
      return out;
    }
    if (first) {
      first = false;
      std::optional<size_t> n = csvColumnIn(fields, CsvColumn::Name), la = csvColumnIn(fields, CsvColumn::Lat),
                            lo = csvColumnIn(fields, CsvColumn::Lon);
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
    addPlace(out, where, record.line, fields[nameCol], fields[latCol], fields[lonCol]);
  }
  if (out.points.empty() && out.problems.empty())
    out.failure = name + ": no waypoints: expected lines \"name,lat,lon\" in degrees";
  return out;
}

}  // namespace sim
