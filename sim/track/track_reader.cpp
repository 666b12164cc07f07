// track_reader.cpp - what the GPX and CSV readers share: coordinate texts,
// the range, order and length checks of the points, and choosing the
// reader for a file.
#include "track/track_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/device.h"
#include "files/input_file.h"
#include "files/shown_text.h"
#include "files/text_fields.h"
#include "points/points_datum.h"
#include "points/ground.h"
#include "programs/host/host.h"
#include "track/track_time.h"

namespace sim {

namespace {

// A value in degrees this far out is out of range anyway; the bound keeps
// the conversion to arc-milliseconds finite and exact enough.
constexpr double MAX_ABS_DEGREES = 1000.0;

std::string degreesText(int64_t arcMs) {
  char text[32];
  // The cast comes before the division, which would otherwise drop the fraction of a degree.
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(arcMs) / ARC_MS_PER_DEGREE);
  return text;
}

std::string timeText(int64_t ms, bool calendar) {
  if (calendar) return localClockText(ms);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// Both ends are accepted. The message gives the written text beside the degrees it was read as,
// which shows up a wrong unit: an integer 139 taken as arc-milliseconds appears as 0.000039°.
void checkRange(const std::string& where, const char* what, int64_t value, int32_t low, int32_t high,
                const std::string& written, const char* hemisphere) {
  if (value >= low && value <= high) return;
  throw TrackError(where + ": " + what + " \"" + written + "\" (" + degreesText(value) + "°) is outside " +
                   std::to_string(low / ARC_MS_PER_DEGREE) + "° to " + std::to_string(high / ARC_MS_PER_DEGREE) + "° " +
                   hemisphere + ", the range the host's read-out shows");
}

}  // namespace

std::optional<int64_t> degreesArcMs(const std::string& text) {
  std::optional<double> degrees = decimalDegrees(text);
  if (!degrees) return std::nullopt;
  // A clamped value stays impossible: 5000 becomes 1000 degrees, or 3600000000 arc-milliseconds,
  // which is beyond the limits in add and needs more than 32 bits.
  return std::llround(std::clamp(*degrees, -MAX_ABS_DEGREES, MAX_ABS_DEGREES) * ARC_MS_PER_DEGREE);
}

std::optional<int64_t> coordinateArcMs(const std::string& text, bool integerIsArcMs, bool readout) {
  if (text.empty()) return std::nullopt;
  // The degree sign settles the kind of text; one that fails as a read-out is not tried as a
  // number.
  if (readout && text.find("\u00B0") != std::string::npos) {
    std::optional<LONG> v = host::readoutValue(text);
    if (!v) return std::nullopt;
    return *v;
  }
  // Without a point or an exponent the caller's flag decides: 139 is 139 arc-milliseconds with
  // integerIsArcMs and 139 degrees without it.
  bool integer = text.find_first_of(".eE") == std::string::npos;
  if (integer && integerIsArcMs) {
    int64_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Stepping over the plus by hand would let "+-5" pass as -5, hence the second test. A lone
    // plus leaves an empty range, which from_chars refuses.
    if (*begin == '+' && ++begin != end && *begin == '-') return std::nullopt;  // from_chars takes no '+'
    auto [ptr, ec] = std::from_chars(begin, end, v);
    // The test of ptr refuses trailing characters, as in 503068860x.
    if (ec != std::errc() || ptr != end || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
  }
  return degreesArcMs(text);
}

// A point passes the checks, waits in held_ in time order, and goes to keep once no later arrival
// can precede it. A point passed over returns early and is never held.
void TrackCollector::add(const std::string& where, int line, int64_t time, bool calendar, int64_t lon, int64_t lat,
                         const std::string& lonText, const std::string& latText, int segment,
                         const std::string& timeWritten) {
  if (calendar_ && *calendar_ != calendar)
    throw TrackError(where + ": the time is " + (calendar ? "a date-time" : "a number of seconds") +
                     ", the lines before it have " + (calendar ? "numbers of seconds" : "date-times"));
  calendar_ = calendar;
  // Noted before any early return, so that a segment whose first points are passed over still
  // starts a new one at its first held point.
  if (segment != lastSegment_) breakNext_ = true;
  lastSegment_ = segment;
  // A position no place on the earth has is a marker an app writes for a
  // pause (latitude 100 or 200): the drive breaks there.
  if (std::llabs(lat) > 90LL * ARC_MS_PER_DEGREE || std::llabs(lon) > 180LL * ARC_MS_PER_DEGREE) {
    ++track_->skippedMarkers;
    breakNext_ = true;
    return;
  }
  // Comes after the marker test: latitude 100 has been passed over by now, while 5° N, a real
  // place outside the accepted range, ends the reading with an error.
  checkRange(where, "longitude", lon, TRACK_MIN_LON, TRACK_MAX_LON, lonText, "E");
  checkRange(where, "latitude", lat, TRACK_MIN_LAT, TRACK_MAX_LAT, latText, "N");
  if (calendar) {
    static const int64_t earliest = parseIsoDateTime("1601-01-01T00:00:00")->ms + TRACK_CLOCK_MARGIN_MS;
    static const int64_t latest = parseIsoDateTime("9999-12-31T23:59:59")->ms - TRACK_CLOCK_MARGIN_MS;
    if (time < earliest || time > latest)
      throw TrackError(where + ": the time " + timeText(time, true) + " lies outside the device's clock (" +
                       localClockText(earliest) + " to " + localClockText(latest) + ")");
  }
  // Both ends of the window are kept. Returning before latest_ changes means that a point outside
  // the window cannot make one inside it look late.
  if (calendar && ((window_.from && time < *window_.from) || (window_.to && time > *window_.to))) {
    ++track_->skippedOutsideWindow;
    return;
  }
  // A fix written less than a second before the latest is put in its
  // place; one further back breaks the drive there and is passed over.
  if (latest_ && time < *latest_ - REORDERED_MS) {
    // With the latest time at 10000 ms, a point at 9001 is still put in order and one at 9000 is
    // passed over.
    ++track_->skippedBackInTime;
    breakNext_ = true;
    return;
  }
  if (!latest_ || time > *latest_) latest_ = time;
  // heldSegment_ counts breaks, not the reader's segment numbers, so a pause inside one segment
  // also starts a new one. Several breaks in a row count once, at the next held point.
  if (breakNext_) {
    ++heldSegment_;
    breakNext_ = false;
  }
  Held h{time, lon, lat, heldSegment_, where, timeWritten, line};
  // upper_bound puts a point behind those of equal time, which keeps the file's order among them
  // and does not count as reordered.
  auto at = std::upper_bound(held_.begin(), held_.end(), time, [](int64_t t, const Held& x) { return t < x.time; });
  if (at != held_.end()) ++track_->reordered;
  held_.insert(at, std::move(h));
  // The same limit by which add refuses late points, so whatever is released can no longer be
  // preceded. This is what gives keep its times in non-decreasing order.
  while (!held_.empty() && held_.front().time < *latest_ - REORDERED_MS) {
    keep(held_.front());
    held_.erase(held_.begin());
  }
}

void TrackCollector::keep(const Held& h) {
  int64_t time = h.time;
  bool calendar = *calendar_;
  // Returns before the limits on points and length, so a log of any length can be surveyed.
  if (drivesOnly_) {
    constexpr int64_t DAY_MS = 86'400'000;
    // Rounds down for times before the origin too: plain division would put -1 ms in day 0, this
    // puts it in day -1.
    auto day = [](int64_t ms) { return ms >= 0 ? ms / DAY_MS : -((-ms + DAY_MS - 1) / DAY_MS); };
    std::vector<LogDrive>& drives = track_->drives;
    // A gap of exactly DRIVE_GAP_MS already splits. Times in seconds have no midnight, so only
    // calendar times split by day.
    if (drives.empty() || time - drives.back().lastLocalMs >= DRIVE_GAP_MS ||
        (calendar && day(time) != day(drives.back().lastLocalMs)))
      drives.push_back({time, time, 0});
    drives.back().lastLocalMs = time;
    ++drives.back().points;
    return;
  }
  if (track_->points.size() >= MAX_TRACK_POINTS)
    throw TrackError(h.where + ": more than " + std::to_string(MAX_TRACK_POINTS) + " points, more than a replay plays");
  // Counts the run of points sharing one time and restarts at 1 when the time changes; the 1000th
  // still passes, the 1001st throws.
  atLastTime_ = first_ && time == last_ ? atLastTime_ + 1 : 1;
  if (atLastTime_ > MAX_TRACK_POINTS_AT_ONE_TIME)
    throw TrackError(h.where + ": more than " + std::to_string(MAX_TRACK_POINTS_AT_ONE_TIME) + " points at the time " +
                     timeText(time, calendar));
  // A track of exactly 23 hours passes. Only calendar times throw TrackTooLongError, which
  // readOneDrive catches to list the drives.
  if (first_ && time - *first_ > MAX_TRACK_MS) {
    std::string text = h.where + ": the track lasts more than " + std::to_string(MAX_TRACK_HOURS) +
                       " hours, longer than a replay can play";
    if (calendar) throw TrackTooLongError(text + " (" + names_.longLog + ")");
    throw TrackError(text);
  }
  // startLocalMs stays empty for times in seconds; startTrackAt relies on that to tell the two
  // kinds apart.
  if (!first_) {
    first_ = time;
    track_->firstMs = time;
    if (calendar) track_->startLocalMs = time;
  }
  last_ = time;
  TrackPoint p;
  p.ms = static_cast<int32_t>(time - *first_);  // at most MAX_TRACK_MS, checked above
  p.lon = static_cast<int32_t>(h.lon);
  p.lat = static_cast<int32_t>(h.lat);
  // Stores the index the point is about to get, so this must come before the push_back. The first
  // kept point always records 0.
  if (track_->points.empty() || h.segment != keptSegment_)
    track_->segmentStarts.push_back(static_cast<uint32_t>(track_->points.size()));
  keptSegment_ = h.segment;
  track_->points.push_back(p);
}

void TrackCollector::addAtSpeed(const std::string& where, int line, int64_t lon, int64_t lat, const std::string& lonText,
                                const std::string& latText, int segment, double speedKmh) {
  // madeUpAtKmh also marks that the first point has been seen; that point gets time 0. A point
  // that opens a new segment adds no time, so it shares the time of the one before.
  if (!track_->madeUpAtKmh) {
    atSpeedMs_ = 0;
    track_->madeUpAtKmh = speedKmh;
  } else if (segment == lastSegment_) {
    ArcMsPosition from{static_cast<int32_t>(lastLon_), static_cast<int32_t>(lastLat_)};
    ArcMsPosition to{static_cast<int32_t>(std::clamp<int64_t>(lon, INT32_MIN, INT32_MAX)),
                     static_cast<int32_t>(std::clamp<int64_t>(lat, INT32_MIN, INT32_MAX))};
    // On the WGS84 ellipsoid, whichever datum the file is in: the difference
    // is far below a metre over a leg.
    atSpeedMs_ += geodesicMetres(degreesOf(from), degreesOf(to)) / (speedKmh / 3.6) * 1000.0;
  }
  // Only the copy handed on is rounded; the running sum stays a double, so rounding does not build
  // up over many legs. At 36 km/h, which is 10 m/s, a leg of 25 m adds 2500 ms.
  int64_t ms = std::llround(atSpeedMs_);
  // add overwrites lastSegment_, so the segment comparison above has to come first.
  add(where, line, ms, false, lon, lat, lonText, latText, segment, "");
  lastLon_ = lon;
  lastLat_ = lat;
}

// A note appears only when its count or text is set. The prefix "warning: " marks the points whose
// loss breaks the drive.
std::vector<std::string> trackNotes(const Track& track) {
  std::vector<std::string> notes;
  char text[160];
  if (track.madeUpAtKmh) {
    std::snprintf(text, sizeof text, "the times are made up: the file has none, driven at %g km/h along its points",
                  *track.madeUpAtKmh);
    notes.push_back(text);
  }
  if (!track.trkChoice.empty()) notes.push_back(track.trkChoice);
  if (track.reordered)
    notes.push_back(std::to_string(track.reordered) + " points written less than a second out of order put in order");
  if (track.skippedBackInTime)
    notes.push_back("warning: " + std::to_string(track.skippedBackInTime) +
                    " points whose time goes back a second or more passed over; the drive breaks at each");
  if (track.skippedMarkers)
    notes.push_back("warning: " + std::to_string(track.skippedMarkers) +
                    " points at impossible positions (pause markers) passed over; the drive breaks at each");
  if (track.skippedOutsideWindow)
    notes.push_back(std::to_string(track.skippedOutsideWindow) + " points outside the window --from/--to gives passed over");
  if (track.untimedSkipped)
    notes.push_back(std::to_string(track.untimedSkipped) +
                    " points without times (a route or a line string beside the timed track) passed over");
  return notes;
}

void refuseSpeedForTimedTrack(const std::string& file, const TrackReadOptions& options) {
  if (options.speedKmh)
    throw TrackError(file + ": the track gives its own times; " + options.names.name(TrackOption::SpeedKmh) +
                     " is for routes and tracks without times");
}

// Must follow the last add: points of the final 999 ms are still in held_ and would be missing
// from the track. The limits in keep can still throw here.
void TrackCollector::finish(const std::string& emptyHint) {
  for (const Held& h : held_) keep(h);
  held_.clear();
  // A survey keeps no points, so the tests below would call it empty. One that found no drives
  // goes on to them for its message.
  if (drivesOnly_ && !track_->drives.empty()) return;
  // The window is named before markers, so a file that lost points to both reports the option the
  // user can change.
  if (track_->points.empty() && track_->skippedOutsideWindow)
    throw TrackError(track_->file + ": no point of the track lies in the window " + names_.name(TrackOption::From) +
                     "/" + names_.name(TrackOption::To) + " gives");
  if (track_->points.empty() && track_->skippedMarkers)
    throw TrackError(track_->file + ": the track is empty (" + std::to_string(track_->skippedMarkers) +
                     " points at impossible positions, pause markers, passed over)");
  if (track_->points.empty()) throw TrackError(track_->file + ": the track is empty: " + emptyHint);
}

}  // namespace sim
