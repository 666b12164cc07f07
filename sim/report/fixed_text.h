// fixed_text.h - numbers as the report's pages write them: with one
// decimal or none, exactly as "%.1f" and "%.0f" print them (the exact
// binary value rounded, a tie to the even digit; "-0.0" for a negative
// value that rounds to zero), appended to a text. The drawings write tens
// of thousands of coordinates, so the usual numbers are written by hand;
// the rest (huge, infinite, not a number) as the standard library does.
#ifndef VTALARM_SIM_REPORT_FIXED_TEXT_H
#define VTALARM_SIM_REPORT_FIXED_TEXT_H

#include <string>

namespace sim {

// v as "%.1f" prints it, appended to out.
void appendOneDecimal(std::string& out, double v);
// v as "%.0f" prints it, appended to out.
void appendWhole(std::string& out, double v);
// A ring's radii on the ground: "N m north–south, E m east–west".
void appendGroundRadii(std::string& out, double northSouth, double eastWest);

}  // namespace sim

#endif
