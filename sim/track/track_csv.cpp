// track_csv.cpp - the plain CSV track reader: "time,lon,lat" a line (the
// format is described in track_reader.h).
#include <charconv>
#include <cmath>

#include "track/track_reader.h"
#include "track/track_time.h"

namespace sim {

namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    out.push_back(trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Seconds as a plain decimal number, to milliseconds (nearest).
std::optional<int64_t> secondsMs(const std::string& text) {
  double s = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), s, std::chars_format::fixed);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(s) || s < 0 || s > 1e12)
    return std::nullopt;
  return std::llround(s * 1000.0);
}

}  // namespace

Track parseCsvTrack(const std::string& text, const std::string& name) {
  Track track;
  track.file = name;
  track.format = TrackFormat::Csv;
  TrackCollector collector(track);
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 0;
  bool dataSeen = false;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string where = name + ":" + std::to_string(number);
    std::vector<std::string> f = fields(line);
    bool header = !dataSeen && isLetter(f[0].empty() ? ' ' : f[0][0]);
    dataSeen = true;
    if (header) continue;
    if (f.size() != 3)
      throw TrackError(where + ": expected \"time,lon,lat\" (three fields), got " + std::to_string(f.size()) +
                       (f.size() == 1 ? " field" : " fields"));
    int64_t time = 0;
    bool calendar = false;
    if (std::optional<TrackTime> t = parseIsoDateTime(f[0])) {
      time = deviceLocalMs(*t);
      calendar = true;
    } else if (std::optional<int64_t> s = secondsMs(f[0])) {
      time = *s;
    } else {
      throw TrackError(where + ": expected a time in seconds (\"12.5\") or a date-time (\"2009-12-18T10:30:05\"), got \"" +
                       f[0] + "\"");
    }
    std::optional<int64_t> lon = coordinateArcMs(f[1], true, true);
    std::optional<int64_t> lat = coordinateArcMs(f[2], true, true);
    const char* expected =
        ": expected degrees with a decimal point (\"139.7454\"), integer arc-milliseconds (\"503068860\") or a "
        "read-out (\"139°44′28.86\") for the ";
    if (!lon) throw TrackError(where + expected + "longitude, got \"" + f[1] + "\"");
    if (!lat) throw TrackError(where + expected + "latitude, got \"" + f[2] + "\"");
    collector.add(where, number, time, calendar, *lon, *lat, f[1], f[2], 0);
  }
  collector.finish("no line holds a point \"time,lon,lat\"");
  return track;
}

}  // namespace sim
