// place_fields.h - what the place readers of make-points share: a place
// added with its position checked, UTF-8 told from other text (trimming and
// degrees: files/text_fields.h).
#ifndef VTALARM_SIM_POINTS_PLACE_FIELDS_H
#define VTALARM_SIM_POINTS_PLACE_FIELDS_H

#include <optional>
#include <string>

#include "files/text_fields.h"
#include "points/waypoints.h"

namespace sim {

// A place at the texts' latitude and longitude, or a problem at `where`
// saying which of the two is no number of degrees.
void addPlace(WaypointFile& out, const std::string& where, int line, const std::string& name, const std::string& latText,
              const std::string& lonText);
// Whether the bytes are valid UTF-8 throughout.
bool validUtf8(const std::string& bytes);

}  // namespace sim

#endif
