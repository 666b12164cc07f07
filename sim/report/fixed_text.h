// fixed_text.h - numbers as the report's files write them: with a fixed
// count of decimals, exactly as "%.Nf" prints them (the exact binary value
// rounded, a tie to the even digit; "-0.0" for a negative value that
// rounds to zero), appended to a text. The drawings write tens of
// thousands of coordinates, so the usual numbers are written by hand; the
// rest (huge, infinite, not a number) as the standard library does.
#ifndef VTALARM_SIM_REPORT_FIXED_TEXT_H
#define VTALARM_SIM_REPORT_FIXED_TEXT_H

#include <string>

namespace sim {

// The most decimals written by hand.
inline constexpr int MAX_FIXED_DECIMALS = 7;

// v as "%.Nf" prints it, N = decimals (0 to MAX_FIXED_DECIMALS), appended
// to out.
void appendFixed(std::string& out, double v, int decimals);
// The same as a text.
std::string fixedText(double v, int decimals);
// v as "%.1f" prints it, appended to out, and as a text.
inline void appendOneDecimal(std::string& out, double v) { appendFixed(out, v, 1); }
inline std::string oneDecimal(double v) { return fixedText(v, 1); }
// v as "%.0f" prints it, appended to out.
inline void appendWhole(std::string& out, double v) { appendFixed(out, v, 0); }
// A ring's radii on the ground: "N m north–south, E m east–west".
void appendGroundRadii(std::string& out, double northSouth, double eastWest);

}  // namespace sim

#endif
