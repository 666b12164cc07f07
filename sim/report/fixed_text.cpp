// fixed_text.cpp - one decimal or none, from the number's own bits.
//
// A finite double is m * 2^-k with an integer m below 2^53. Its tenths
// (or units) are m * 10 / 2^k: the quotient and the remainder of a shift
// say exactly how it rounds, a remainder of just half a tie, which goes to
// the even quotient, as the C library's printing does.
#include "report/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sim {

namespace {

// Numbers from here on (and infinities, not-a-numbers) are the library's.
constexpr double HAND_WRITTEN_BELOW = 4503599627370496.0;  // 2^52: all smaller have a fraction's bits

// |v| times scale (1 or 10), rounded to the nearest integer, a tie to even.
uint64_t roundedTimes(double a, uint64_t scale) {
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int exponent = static_cast<int>(bits >> 52 & 0x7ff);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0) exponent = 1;  // subnormal: no hidden bit
  else m |= uint64_t{1} << 52;
  int shift = 1075 - exponent;  // a = m / 2^shift, and shift >= 1 below 2^52
  uint64_t t = m * scale;       // below 2^57
  if (shift >= 64) return 0;    // below 2^-7
  uint64_t q = t >> shift, rest = t & ((uint64_t{1} << shift) - 1), half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  return q;
}

void appendFixed(std::string& out, double v, int decimals) {
  double a = std::fabs(v);
  if (!(a < HAND_WRITTEN_BELOW)) {
    // The largest double has 309 digits before its point.
    char wide[320];
    std::to_chars_result r = std::to_chars(wide, wide + sizeof wide, v, std::chars_format::fixed, decimals);
    out.append(wide, r.ptr);
    return;
  }
  char text[32];
  char* end = text + sizeof text;
  char* p = text;
  if (std::signbit(v)) *p++ = '-';
  if (decimals == 0) {
    p = std::to_chars(p, end, roundedTimes(a, 1)).ptr;
  } else {
    uint64_t tenths = roundedTimes(a, 10);
    p = std::to_chars(p, end, tenths / 10).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + tenths % 10);
  }
  out.append(text, p);
}

}  // namespace

void appendOneDecimal(std::string& out, double v) { appendFixed(out, v, 1); }

void appendWhole(std::string& out, double v) { appendFixed(out, v, 0); }

void appendGroundRadii(std::string& out, double northSouth, double eastWest) {
  appendWhole(out, northSouth);
  out += " m north–south, ";
  appendWhole(out, eastWest);
  out += " m east–west";
}

}  // namespace sim
