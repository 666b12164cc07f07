// system.cpp - system metrics and the local time, both from the device's
// configuration and clock.
#include <ctime>
#include <stdexcept>
#include <string>

#include "core/device.h"

namespace dev {

// Seconds since 1970 of an ISO date-time "YYYY-MM-DDTHH:MM:SS" read as a
// local wall-clock time (the device has no time zone of its own).
int64_t parseLocalTime(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char t = 0;
  if (std::sscanf(iso.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &t, &h, &mi, &s) != 7 || (t != 'T' && t != ' ') ||
      mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
    throw std::invalid_argument("not a date-time of the form 2009-12-18T10:30:00: " + iso);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return static_cast<int64_t>(timegm(&tm));
}

}  // namespace dev

using namespace dev;

int GetSystemMetrics(int index) {
  const DeviceConfig& c = device().config;
  switch (index) {
    case SM_CXSCREEN: return c.screenWidth;
    case SM_CYSCREEN: return c.screenHeight;
    default: return 0;
  }
}

namespace {
// The local time at t = 0, in seconds since 1970, read from the
// configuration on first use.
struct LocalTimeStart {
  int64_t seconds = 0;
  bool parsed = false;
};
}  // namespace

void GetLocalTime(LPSYSTEMTIME out) {
  if (!out) return;
  Device& d = device();
  int64_t& start = d.state<int64_t>();
  bool& parsed = d.state<bool>();
  if (!parsed) {
    start = parseLocalTime(d.config.localTime);
    parsed = true;
  }
  std::time_t t = static_cast<std::time_t>(start + static_cast<int64_t>(d.now() / 1000));
  std::tm tm{};
  gmtime_r(&t, &tm);
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(d.now() % 1000);
}
