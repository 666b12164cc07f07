// fixed_text.cpp - a fixed count of decimals, from the number's own bits.
//
// A finite double is m * 2^-k with an integer m below 2^53. Scaled by
// 10^N it is m * 10^N / 2^k: the quotient and the remainder of a shift say
// exactly how it rounds, a remainder of just half a tie, which goes to the
// even quotient, as the C library's printing does.
#include "report/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sim {

namespace {

constexpr uint64_t POWERS_OF_TEN[MAX_FIXED_DECIMALS + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// From here on (and for infinities and not-a-numbers) the library writes
// the number: below it, every double has the bits of a fraction and its
// scaled value fits 64 bits.
constexpr double handWrittenBelow(int decimals) {
  constexpr double TWO_52 = 4503599627370496.0;
  double fits = 9e18 / static_cast<double>(POWERS_OF_TEN[decimals]);
  return fits < TWO_52 ? fits : TWO_52;
}
constexpr double HAND_WRITTEN_BELOW[MAX_FIXED_DECIMALS + 1] = {
    handWrittenBelow(0), handWrittenBelow(1), handWrittenBelow(2), handWrittenBelow(3),
    handWrittenBelow(4), handWrittenBelow(5), handWrittenBelow(6), handWrittenBelow(7)};

// |v| times 10^decimals, rounded to the nearest integer, a tie to even.
uint64_t roundedScaled(double a, int decimals) {
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int exponent = static_cast<int>(bits >> 52 & 0x7ff);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0) exponent = 1;  // subnormal: no hidden bit
  else m |= uint64_t{1} << 52;
  int shift = 1075 - exponent;  // a = m / 2^shift, and shift >= 1 below 2^52
  if (shift >= 128) return 0;   // far below a half
  unsigned __int128 t = static_cast<unsigned __int128>(m) * POWERS_OF_TEN[decimals];  // below 2^77
  unsigned __int128 q = t >> shift, rest = t & ((static_cast<unsigned __int128>(1) << shift) - 1),
                    half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  return static_cast<uint64_t>(q);
}

}  // namespace

void appendFixed(std::string& out, double v, int decimals) {
  double a = std::fabs(v);
  if (decimals < 0 || decimals > MAX_FIXED_DECIMALS || !(a < HAND_WRITTEN_BELOW[decimals])) {
    // The largest double has 309 digits before its point.
    char wide[360];
    std::to_chars_result r = std::to_chars(wide, wide + sizeof wide, v, std::chars_format::fixed, decimals);
    out.append(wide, r.ptr);
    return;
  }
  char text[48];
  char* end = text + sizeof text;
  char* p = text;
  if (std::signbit(v)) *p++ = '-';
  uint64_t scaled = roundedScaled(a, decimals), unit = POWERS_OF_TEN[decimals];
  p = std::to_chars(p, end, scaled / unit).ptr;
  if (decimals > 0) {
    *p++ = '.';
    uint64_t fraction = scaled % unit;
    for (int d = decimals; d-- > 0; fraction /= 10) p[d] = static_cast<char>('0' + fraction % 10);
    p += decimals;
  }
  out.append(text, p);
}

std::string fixedText(double v, int decimals) {
  std::string text;
  appendFixed(text, v, decimals);
  return text;
}

void appendGroundRadii(std::string& out, double northSouth, double eastWest) {
  appendWhole(out, northSouth);
  out += " m north–south, ";
  appendWhole(out, eastWest);
  out += " m east–west";
}

}  // namespace sim
