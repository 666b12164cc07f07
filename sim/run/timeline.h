// timeline.h - the two forms of the event log: the readable timeline (one
// line per event, device time first) and JSON Lines (one compact object a
// line, exactly the event as the device recorded it).
#ifndef VTALARM_SIM_TIMELINE_H
#define VTALARM_SIM_TIMELINE_H

#include <string>

#include "scenario/checker.h"

namespace sim {

// "   12.345  label     coord  503068860,128482120" (no newline).
std::string timelineLine(const Json& event);

// The event as one line of JSON Lines, UTF-8 (no newline).
std::string eventLine(const Json& event);

}  // namespace sim

#endif
