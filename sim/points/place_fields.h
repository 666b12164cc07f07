// place_fields.h - what the place readers of make-points share: trimming,
// degrees read strictly, and a place added with its position checked.
#ifndef VTALARM_SIM_POINTS_PLACE_FIELDS_H
#define VTALARM_SIM_POINTS_PLACE_FIELDS_H

#include <optional>
#include <string>

#include "points/waypoints.h"

namespace sim {

std::string trimmedField(const std::string& s);
std::string lowerAscii(std::string s);
// Decimal degrees ("35.6586", "-139", "1e1"); nothing else, nothing after.
std::optional<double> degreesField(const std::string& text);
// A place at the texts' latitude and longitude, or a problem at `where`
// saying which of the two is no number of degrees.
void addPlace(WaypointFile& out, const std::string& where, int line, const std::string& name, const std::string& latText,
              const std::string& lonText);
// Whether the bytes are valid UTF-8 throughout.
bool validUtf8(const std::string& bytes);

}  // namespace sim

#endif
