// host_readout.cpp - read-out texts of arc-millisecond values and back.
#include "programs/host/host_readout.h"

#include "core/device.h"

namespace host {

namespace {

// Digits from i on; at least one. Gives the value, or empty past 10 digits.
std::optional<int64_t> digitsAt(const std::u16string& t, size_t& i) {
  size_t start = i;
  int64_t value = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    if (i - start >= 10) return std::nullopt;
    value = value * 10 + (t[i++] - u'0');
  }
  if (i == start) return std::nullopt;
  return value;
}

}  // namespace

std::u16string readoutText(LONG arcMs) {
  int64_t v = arcMs;
  std::u16string sign;
  if (v < 0) {
    sign = u"-";
    v = -v;
  }
  auto twoDigits = [](int64_t n) {
    return std::u16string{static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)};
  };
  int64_t degrees = v / ARC_MS_PER_DEGREE;
  int64_t minutes = v % ARC_MS_PER_DEGREE / ARC_MS_PER_MINUTE;
  int64_t seconds = v % ARC_MS_PER_MINUTE / ARC_MS_PER_SECOND;
  int64_t hundredths = v % ARC_MS_PER_SECOND / ARC_MS_PER_HUNDREDTH;
  return sign + dev::utf16(std::to_string(degrees)) + READOUT_DEGREE + twoDigits(minutes) + READOUT_PRIME + twoDigits(seconds) + u"." +
         twoDigits(hundredths);
}

std::optional<LONG> readoutValue(const std::u16string& text) {
  size_t i = 0;
  std::optional<int64_t> degrees = digitsAt(text, i);
  if (!degrees || (i != 2 && i != 3) || i >= text.size() || text[i++] != READOUT_DEGREE) return std::nullopt;
  std::optional<int64_t> minutes = digitsAt(text, i);
  if (!minutes || i >= text.size() || text[i++] != READOUT_PRIME) return std::nullopt;
  std::optional<int64_t> seconds = digitsAt(text, i);
  if (!seconds || i >= text.size() || text[i++] != u'.') return std::nullopt;
  std::optional<int64_t> hundredths = digitsAt(text, i);
  if (!hundredths || i != text.size()) return std::nullopt;
  int64_t value = *degrees * ARC_MS_PER_DEGREE + *minutes * ARC_MS_PER_MINUTE + *seconds * ARC_MS_PER_SECOND +
                  *hundredths * ARC_MS_PER_HUNDREDTH;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<LONG>(value);
}

std::optional<LONG> readoutValue(const std::string& utf8) { return readoutValue(dev::utf16(utf8)); }

}  // namespace host
