// host_readout.cpp - read-out texts of arc-millisecond values and back.
// Plain C++ over the platform's types only: the simulated host, the runner
// and the Win32 stand-in host (win32/host) share it.
#include "programs/host/host_readout.h"

#include <cstdint>
#include <string_view>

namespace host {

namespace {

// The read-out's signs in the text's own units.
template <typename Char>
struct ReadoutSigns;
template <>
struct ReadoutSigns<char16_t> {
  static constexpr std::u16string_view degree{&READOUT_DEGREE, 1}, prime{&READOUT_PRIME, 1};
};
template <>
struct ReadoutSigns<char> {
  static constexpr std::string_view degree = "\xC2\xB0", prime = "\xE2\x80\xB2";  // in UTF-8
};

// Digits from i on; at least one. Gives the value, or empty past 10 digits.
template <typename Char>
std::optional<int64_t> digitsAt(std::basic_string_view<Char> t, size_t& i) {
  size_t start = i;
  int64_t value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    if (i - start >= 10) return std::nullopt;
    value = value * 10 + (t[i++] - '0');
  }
  if (i == start) return std::nullopt;
  return value;
}

// Whether the sign stands at i; steps over it.
template <typename Char>
bool signAt(std::basic_string_view<Char> t, size_t& i, std::basic_string_view<Char> sign) {
  if (t.substr(i, sign.size()) != sign) return false;
  i += sign.size();
  return true;
}

template <typename Char>
std::optional<LONG> parseReadout(std::basic_string_view<Char> text) {
  using Signs = ReadoutSigns<Char>;
  size_t i = 0;
  std::optional<int64_t> degrees = digitsAt(text, i);
  if (!degrees || (i != 2 && i != 3) || !signAt(text, i, Signs::degree)) return std::nullopt;
  std::optional<int64_t> minutes = digitsAt(text, i);
  if (!minutes || !signAt(text, i, Signs::prime)) return std::nullopt;
  std::optional<int64_t> seconds = digitsAt(text, i);
  if (!seconds || i >= text.size() || text[i++] != '.') return std::nullopt;
  std::optional<int64_t> hundredths = digitsAt(text, i);
  if (!hundredths || i != text.size()) return std::nullopt;
  int64_t value = *degrees * ARC_MS_PER_DEGREE + *minutes * ARC_MS_PER_MINUTE + *seconds * ARC_MS_PER_SECOND +
                  *hundredths * ARC_MS_PER_HUNDREDTH;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<LONG>(value);
}

}  // namespace

std::u16string readoutText(LONG arcMs) {
  // "-", up to 7 digits of degrees (2^31 ms is under 600 degrees), the
  // signs and the six digits of minutes, seconds and hundredths.
  char16_t text[24];
  size_t n = 0;
  int64_t v = arcMs;
  if (v < 0) {
    text[n++] = u'-';
    v = -v;
  }
  char16_t degrees[12];
  size_t d = 0;
  for (int64_t left = v / ARC_MS_PER_DEGREE; d == 0 || left > 0; left /= 10)
    degrees[d++] = static_cast<char16_t>(u'0' + left % 10);
  while (d > 0) text[n++] = degrees[--d];
  auto twoDigits = [&](int64_t value) {
    text[n++] = static_cast<char16_t>(u'0' + value / 10);
    text[n++] = static_cast<char16_t>(u'0' + value % 10);
  };
  text[n++] = READOUT_DEGREE;
  twoDigits(v % ARC_MS_PER_DEGREE / ARC_MS_PER_MINUTE);
  text[n++] = READOUT_PRIME;
  twoDigits(v % ARC_MS_PER_MINUTE / ARC_MS_PER_SECOND);
  text[n++] = u'.';
  twoDigits(v % ARC_MS_PER_SECOND / ARC_MS_PER_HUNDREDTH);
  return std::u16string(text, n);
}

std::optional<LONG> readoutValue(const std::u16string& text) { return parseReadout<char16_t>(text); }

std::optional<LONG> readoutValue(const std::string& utf8) { return parseReadout<char>(utf8); }

}  // namespace host
