// track_time.cpp - ISO 8601 date-times of track files and the device's
// local clock, on the proleptic Gregorian calendar in 64-bit milliseconds.
#include "track/track_time.h"

#include <cstdio>

namespace sim {

namespace {

// Parsing walks the text with one index that the helpers move only on success, checks the fields
// against the calendar, then folds date, time, fraction and zone into one millisecond count.
// Formatting goes the other way, splitting milliseconds into a day number and a time of day. Both
// rest on the same day numbering, so the two civil-date conversions must stay exact inverses.
constexpr int64_t MS_PER_DAY = 86'400'000;

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m) {
  static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return DAYS[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

// Days since 1970-01-01 of a civil date (valid for any year of the range).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  y -= m <= 2;
  // Division truncates toward zero; the -399 makes it round down for negative years, keeping yoe
  // in 0..399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, result 0.
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The corrections take out the leap days so that the last day of a leap year does not spill into
  // the next.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// Exactly n digits at text[i]; advances i.
bool digits(std::string_view text, size_t& i, size_t n, int& value) {
  if (i + n > text.size()) return false;
  value = 0;
  for (size_t k = 0; k < n; ++k) {
    char c = text[i + k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  i += n;
  return true;
}

bool expect(std::string_view text, size_t& i, char c) {
  if (i >= text.size() || text[i] != c) return false;
  ++i;
  return true;
}

std::string clockText(int64_t localMs, char between) {
  // Rounds down before 1970 too: -1 ms gives day -1 and 86399999 ms within it, printed as
  // 1969-12-31 23:59:59.
  int64_t days = localMs >= 0 ? localMs / MS_PER_DAY : -((-localMs + MS_PER_DAY - 1) / MS_PER_DAY);
  int64_t inDay = localMs - days * MS_PER_DAY;
  int64_t y = 0;
  int m = 0, d = 0;
  civilFromDays(days, y, m, d);
  int64_t s = inDay / 1000;
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d%c%02lld:%02lld:%02lld", static_cast<long long>(y), m, d, between,
                static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

}  // namespace

std::optional<TrackTime> parseIsoDateTime(std::string_view text) {
  size_t i = 0;
  int y, mo, d, h, mi, s;
  if (!digits(text, i, 4, y) || !expect(text, i, '-') || !digits(text, i, 2, mo) || !expect(text, i, '-') ||
      !digits(text, i, 2, d))
    return std::nullopt;
  if (i >= text.size() || (text[i] != 'T' && text[i] != ' ')) return std::nullopt;
  ++i;
  if (!digits(text, i, 2, h) || !expect(text, i, ':') || !digits(text, i, 2, mi) || !expect(text, i, ':') ||
      !digits(text, i, 2, s))
    return std::nullopt;
  // The month is tested before daysInMonth uses it as an index.
  if (y < TRACK_MIN_YEAR || y > TRACK_MAX_YEAR || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 ||
      mi > 59 || s > 59)
    return std::nullopt;
  int64_t fractionMs = 0;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    size_t start = i;
    int64_t scale = 100;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      fractionMs += (text[i] - '0') * scale;
      // After three digits scale is 0, so further digits are consumed but add nothing: ".1239"
      // gives 123.
      scale /= 10;
    }
    if (i == start) return std::nullopt;
  }
  TrackTime t;
  int64_t zoneMs = 0;
  if (i < text.size()) {
    char z = text[i++];
    if (z == 'Z' || z == 'z') {
      t.zoned = true;
    } else if (z == '+' || z == '-') {
      int zh, zm;
      if (!digits(text, i, 2, zh)) return std::nullopt;
      if (i < text.size() && text[i] == ':') ++i;
      if (!digits(text, i, 2, zm) || zh > 14 || zm > 59) return std::nullopt;
      // "+09:00" gives 32400000, subtracted below to reach UTC.
      zoneMs = (zh * 60 + zm) * 60'000LL * (z == '-' ? -1 : 1);
      t.zoned = true;
    } else {
      return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
  }
  t.ms = daysFromCivil(y, mo, d) * MS_PER_DAY + ((h * 60 + mi) * 60 + s) * 1000LL + fractionMs - zoneMs;
  return t;
}

int64_t deviceLocalMs(const TrackTime& t, UnzonedTime unzoned) {
  return t.zoned || unzoned == UnzonedTime::Utc ? t.ms + DEVICE_ZONE_OFFSET_MS : t.ms;
}

std::string isoLocalText(int64_t localMs) { return clockText(localMs, 'T'); }

std::string localClockText(int64_t localMs) { return clockText(localMs, ' '); }

}  // namespace sim
