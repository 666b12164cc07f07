// track_csv.cpp - the plain CSV track reader: "time,lon,lat" a record, or
// the columns a header line names, read as the runner's CSV (files/csv.h;
// the format is described in track_reader.h).
#include <algorithm>
#include <charconv>
#include <cmath>

#include "files/csv.h"
#include "files/text_fields.h"
#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the three columns are: "time,lon,lat" unless a header names them.
struct Columns {
  size_t time = 0, lon = 1, lat = 2;
  std::optional<size_t> date;  // a date column of its own: the time column holds the time of day
  size_t count = 3;      // fields a line must have at least
  bool named = false;    // from a header: more fields are allowed
};

Columns headerColumns(const std::vector<std::string>& names, const std::string& where) {
  std::optional<size_t> time = csvColumnIn(names, CsvColumn::Time), lon = csvColumnIn(names, CsvColumn::Lon),
                        lat = csvColumnIn(names, CsvColumn::Lat), date = csvColumnIn(names, CsvColumn::Date);
  if (!time || !lon || !lat) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ",") + n;
    throw TrackError(where + ": the header line needs the columns time, lat and lon (any order; or 日時, 緯度 and 経度), found \"" +
                     all + "\"");
  }
  Columns c;
  c.time = *time, c.lon = *lon, c.lat = *lat;
  c.date = date;
  c.count = std::max({*time, *lon, *lat, date.value_or(0)}) + 1;
  c.named = true;
  return c;
}

// Seconds as a plain decimal number, to milliseconds (nearest).
std::optional<int64_t> secondsMs(const std::string& text) {
  double s = 0;
  // Parsing stops at the first character that does not fit, so the end pointer must be checked
  // too: "12.5s" and "1e5" are refused. "inf" and "nan" do parse, hence the finite test.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), s, std::chars_format::fixed);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(s) || s < 0 || s > 1e12)
    return std::nullopt;
  // The limit of 1e12 seconds keeps the product at 1e15, well within 64 bits; "12.3456" becomes
  // 12346.
  return std::llround(s * 1000.0);
}

}  // namespace

Track parseCsvTrack(const std::string& text, const std::string& name, const TrackReadOptions& options) {
  Track track;
  track.file = name;
  track.format = TrackFormat::Csv;
  TrackCollector collector(track);
  collector.setWindow(options.fromLocalMs, options.toLocalMs);
  collector.setNames(options.names);
  collector.setDrivesOnly(options.drivesOnly);
  // UTF-16 text would read as lines of odd fields with zero bytes in them.
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
      text.find('\0') != std::string::npos)
    throw TrackError(name + ":1: the file is UTF-16 text or holds zero bytes; a CSV track is UTF-8 text");
  // A point a line at most: room for them at once, never grown by doubling.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lines == 0) lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));  // lone CRs
  track.points.reserve(std::min<size_t>(MAX_TRACK_POINTS, lines + 1));
  bool dataSeen = false;
  Columns columns;
  CsvReader reader(text);
  CsvRecord record;
  while (reader.next(record)) {
    int number = record.line;
    std::string where = name + ":" + std::to_string(number);
    if (record.unclosedQuote) throw TrackError(where + ": a quote opened on this line is never closed");
    std::vector<std::string>& f = record.fields;
    // A header's first name starts with a letter, of any script.
    bool header = !dataSeen && !f[0].empty() && (isLetter(f[0][0]) || static_cast<unsigned char>(f[0][0]) >= 0x80);
    dataSeen = true;
    if (header) {
      columns = headerColumns(f, where);
      continue;
    }
    if (columns.named ? f.size() < columns.count : f.size() != 3)
      throw TrackError(where + (columns.named ? ": expected the " + std::to_string(columns.count) + " columns of the header"
                                              : std::string(": expected \"time,lon,lat\" (three fields)")) +
                       ", got " + std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields"));
    // Blanks inside a quoted number are no part of it.
    for (size_t column : {columns.time, columns.lon, columns.lat, columns.date.value_or(columns.time)})
      f[column] = trimmed(f[column]);
    // A date and a time of day (gpsbabel's unicsv: "2009/12/18" and
    // "01:30:00", in UTC) make one date-time.
    std::string timeField = f[columns.time];
    if (columns.date) {
      std::string day = f[*columns.date];
      std::replace(day.begin(), day.end(), '/', '-');
      timeField = day + "T" + timeField;
    }
    const std::string& lonField = f[columns.lon];
    const std::string& latField = f[columns.lat];
    int64_t time = 0;
    bool calendar = false;
    if (std::optional<TrackTime> t = parseIsoDateTime(timeField)) {
      time = deviceLocalMs(*t, columns.date ? UnzonedTime::Utc : UnzonedTime::Local);
      calendar = true;
    } else if (std::optional<int64_t> s = secondsMs(timeField)) {
      time = *s;
    } else if (columns.date) {
      throw TrackError(where + ": expected a date (\"2009/12/18\") and a time of day (\"01:30:05\"), got \"" +
                       f[*columns.date] + "\" and \"" + f[columns.time] + "\"");
    } else {
      throw TrackError(where + ": expected a time in seconds (\"12.5\") or a date-time (\"2009-12-18T10:30:05\"), got \"" +
                       timeField + "\"");
    }
    std::optional<int64_t> lon = coordinateArcMs(lonField, true, true);
    std::optional<int64_t> lat = coordinateArcMs(latField, true, true);
    const char* expected =
        ": expected degrees with a decimal point (\"139.7454\"), integer arc-milliseconds (\"503068860\") or a "
        "read-out (\"139°44′28.86\") for the ";
    if (!lon) throw TrackError(where + expected + "longitude, got \"" + lonField + "\"");
    if (!lat) throw TrackError(where + expected + "latitude, got \"" + latField + "\"");
    collector.add(where, number, time, calendar, *lon, *lat, lonField, latField, 0, timeField);
  }
  collector.finish("no line holds a point \"time,lon,lat\"");
  // Every CSV point has its time.
  refuseSpeedForTimedTrack(name, options);
  return track;
}

}  // namespace sim
