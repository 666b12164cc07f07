// track_reader.cpp - what the GPX and CSV readers share: coordinate texts,
// the range, order and length checks of the points, and choosing the
// reader for a file.
#include "track/track_reader.h"

#include <charconv>
#include <cmath>

#include "core/device.h"
#include "files/input_file.h"
#include "files/shown_text.h"
#include "points/points_datum.h"
#include "report/ground.h"
#include "programs/host/host.h"
#include "track/track_time.h"

namespace sim {

namespace {

// A value in degrees this far out is out of range anyway; the bound keeps
// the conversion to arc-milliseconds finite and exact enough.
constexpr double MAX_ABS_DEGREES = 1000.0;

std::string degreesText(int64_t arcMs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(arcMs) / ARC_MS_PER_DEGREE);
  return text;
}

std::string timeText(int64_t ms, bool calendar) {
  if (calendar) return localClockText(ms);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
  return text;
}

void checkRange(const std::string& where, const char* what, int64_t value, int32_t low, int32_t high,
                const std::string& written, const char* hemisphere) {
  if (value >= low && value <= high) return;
  throw TrackError(where + ": " + what + " \"" + written + "\" (" + degreesText(value) + "°) is outside " +
                   std::to_string(low / ARC_MS_PER_DEGREE) + "° to " + std::to_string(high / ARC_MS_PER_DEGREE) + "° " +
                   hemisphere + ", the range the host's read-out shows");
}

}  // namespace

std::optional<int64_t> degreesArcMs(const std::string& text) {
  double degrees = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, degrees, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(degrees)) return std::nullopt;
  if (std::fabs(degrees) > MAX_ABS_DEGREES) degrees = std::copysign(MAX_ABS_DEGREES, degrees);
  return std::llround(degrees * ARC_MS_PER_DEGREE);
}

std::optional<int64_t> coordinateArcMs(const std::string& text, bool integerIsArcMs, bool readout) {
  if (text.empty()) return std::nullopt;
  if (readout && text.find("\u00B0") != std::string::npos) {
    std::optional<LONG> v = host::readoutValue(text);
    if (!v) return std::nullopt;
    return *v;
  }
  bool integer = text.find_first_of(".eE") == std::string::npos;
  if (integer && integerIsArcMs) {
    int64_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
  }
  return degreesArcMs(text);
}

void TrackCollector::add(const std::string& where, int line, int64_t time, bool calendar, int64_t lon, int64_t lat,
                         const std::string& lonText, const std::string& latText, int segment,
                         const std::string& timeWritten) {
  if (calendar_ && *calendar_ != calendar)
    throw TrackError(where + ": the time is " + (calendar ? "a date-time" : "a number of seconds") +
                     ", the lines before it have " + (calendar ? "numbers of seconds" : "date-times"));
  checkRange(where, "longitude", lon, TRACK_MIN_LON, TRACK_MAX_LON, lonText, "E");
  checkRange(where, "latitude", lat, TRACK_MIN_LAT, TRACK_MAX_LAT, latText, "N");
  // The times as the file writes them: a zoned time moved to the device's
  // clock would not be found in the file.
  if (first_ && time < last_)
    throw TrackError(where + ": the time goes back: " +
                     (timeWritten.empty() ? timeText(time, calendar) : "\"" + timeWritten + "\"") + " after " +
                     (lastText_.empty() ? timeText(last_, calendar) : "\"" + lastText_ + "\"") + " on line " +
                     std::to_string(lastLine_));
  if (calendar) {
    static const int64_t earliest = parseIsoDateTime("1601-01-01T00:00:00")->ms + TRACK_CLOCK_MARGIN_MS;
    static const int64_t latest = parseIsoDateTime("9999-12-31T23:59:59")->ms - TRACK_CLOCK_MARGIN_MS;
    if (time < earliest || time > latest)
      throw TrackError(where + ": the time " + timeText(time, true) + " lies outside the device's clock (" +
                       localClockText(earliest) + " to " + localClockText(latest) + ")");
  }
  if (track_.points.size() >= MAX_TRACK_POINTS)
    throw TrackError(where + ": more than " + std::to_string(MAX_TRACK_POINTS) + " points, more than a replay plays");
  atLastTime_ = first_ && time == last_ ? atLastTime_ + 1 : 1;
  if (atLastTime_ > MAX_TRACK_POINTS_AT_ONE_TIME)
    throw TrackError(where + ": more than " + std::to_string(MAX_TRACK_POINTS_AT_ONE_TIME) + " points at the time " +
                     timeText(time, calendar));
  if (first_ && time - *first_ > MAX_TRACK_MS)
    throw TrackError(where + ": the track lasts more than " + std::to_string(MAX_TRACK_HOURS) +
                     " hours, longer than a replay can play");
  if (!first_) {
    first_ = time;
    calendar_ = calendar;
    track_.firstMs = time;
    if (calendar) track_.startLocalMs = time;
  }
  last_ = time;
  lastText_ = timeWritten;
  lastLine_ = line;
  TrackPoint p;
  p.ms = static_cast<int32_t>(time - *first_);  // at most MAX_TRACK_MS, checked above
  p.lon = static_cast<int32_t>(lon);
  p.lat = static_cast<int32_t>(lat);
  if (track_.points.empty() || segment != lastSegment_)
    track_.segmentStarts.push_back(static_cast<uint32_t>(track_.points.size()));
  lastSegment_ = segment;
  track_.points.push_back(p);
}

void TrackCollector::addAtSpeed(const std::string& where, int line, int64_t lon, int64_t lat, const std::string& lonText,
                                const std::string& latText, int segment, double speedKmh) {
  if (!first_) {
    atSpeedMs_ = 0;
    track_.madeUpAtKmh = speedKmh;
  } else if (segment == lastSegment_) {
    ArcMsPosition from{static_cast<int32_t>(lastLon_), static_cast<int32_t>(lastLat_)};
    ArcMsPosition to{static_cast<int32_t>(std::clamp<int64_t>(lon, INT32_MIN, INT32_MAX)),
                     static_cast<int32_t>(std::clamp<int64_t>(lat, INT32_MIN, INT32_MAX))};
    // On the WGS84 ellipsoid, whichever datum the file is in: the difference
    // is far below a metre over a leg.
    atSpeedMs_ += geodesicMetres(degreesOf(from), degreesOf(to)) / (speedKmh / 3.6) * 1000.0;
  }
  int64_t ms = std::llround(atSpeedMs_);
  add(where, line, ms, false, lon, lat, lonText, latText, segment, "");
  lastLon_ = lon;
  lastLat_ = lat;
}

std::vector<std::string> trackNotes(const Track& track) {
  std::vector<std::string> notes;
  char text[160];
  if (track.madeUpAtKmh) {
    std::snprintf(text, sizeof text, "the times are made up: the file has none, driven at %g km/h along its points",
                  *track.madeUpAtKmh);
    notes.push_back(text);
  }
  if (track.untimedSkipped)
    notes.push_back(std::to_string(track.untimedSkipped) +
                    " points without times (a route or a line string beside the timed track) passed over");
  return notes;
}

void TrackCollector::finish(const std::string& emptyHint) {
  if (track_.points.empty()) throw TrackError(track_.file + ": the track is empty: " + emptyHint);
}

}  // namespace sim
