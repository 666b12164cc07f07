// track_time.h - the calendar times of recorded tracks: ISO 8601 date-times
// as GPX and CSV files write them, and the device's local clock.
//
// The device is a Japanese handheld and keeps Japan Standard Time (UTC+9,
// no daylight saving): a time written with a zone (Z or +hh:mm) is moved to
// it. A time without one is what its format makes it: UTC in GPX (the
// format defines its times so), the device's local time as it stands in CSV.
#ifndef VTALARM_SIM_TRACK_TIME_H
#define VTALARM_SIM_TRACK_TIME_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

inline constexpr int64_t DEVICE_ZONE_OFFSET_MS = 9 * 3600 * 1000;  // Japan Standard Time
inline constexpr int TRACK_MIN_YEAR = 1601;  // the oldest local time the device takes
inline constexpr int TRACK_MAX_YEAR = 9999;

// A moment as written: milliseconds since 1970-01-01T00:00 of the clock it
// was written in (UTC when zoned, the local clock otherwise).
struct TrackTime {
  int64_t ms = 0;
  bool zoned = false;
};

// "YYYY-MM-DDTHH:MM:SS" (a blank may stand for the T), optionally with a
// fraction of a second (".5", ".123456"; cut to milliseconds) and a zone
// ("Z", "+09:00", "-0500"). Empty for anything else, including dates that
// do not exist and years outside TRACK_MIN_YEAR..TRACK_MAX_YEAR.
std::optional<TrackTime> parseIsoDateTime(std::string_view text);

// What a time written without a zone is.
enum class UnzonedTime { Local, Utc };

// The moment on the device's local clock.
int64_t deviceLocalMs(const TrackTime& t, UnzonedTime unzoned = UnzonedTime::Local);

// "2009-12-18T10:30:05" (the device's localTime form; the fraction is cut).
std::string isoLocalText(int64_t localMs);
// "2009-12-18 10:30:05" for reports.
std::string localClockText(int64_t localMs);

}  // namespace sim

#endif
