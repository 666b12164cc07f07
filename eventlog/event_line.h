// event_line.h - the one form of an event line. Every side that records
// what happened writes its events this way: the simulated device (the
// runner's --events and the served page), and under Wine the driver, the
// Win32 stand-in host and the tool's call log, so that the comparer reads
// one format. An event is a JSON object: "t", the time in seconds (device
// time, or since the driver started the tool) exact to the millisecond,
// "event", its name, then its fields in the order given; a line is that
// object on one line, without the line end.
//
// Strings are written as UTF-8 as they stand, with `"` and `\` escaped and
// the control characters below U+0020 as \b \f \n \r \t or \u00XX; U+2028,
// U+2029 and U+007F stay as they are (JSON allows them, and every reader of
// these lines is a JSON parser). Ill-formed UTF-8 becomes U+FFFD: one for
// a sequence cut short, one for each other byte that cannot start or go on
// with a sequence (an overlong form or an encoded surrogate is such bytes),
// so that a line is always valid JSON and writing one never fails.
//
// Header only, on the standard library and the header-only JSON library:
// the runner and the Windows programs built with mingw-w64 include it alike.
#ifndef VTALARM_EVENTLOG_EVENT_LINE_H
#define VTALARM_EVENTLOG_EVENT_LINE_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace eventlog {

using EventJson = nlohmann::ordered_json;

// The event `name` at `milliseconds`, with `fields` after "t" and "event".
inline EventJson eventObject(int64_t milliseconds, const std::string& name, EventJson fields = EventJson::object()) {
  EventJson e = EventJson::object();
  EventJson::object_t& entries = e.get_ref<EventJson::object_t&>();
  entries.reserve(2 + fields.size());
  e["t"] = static_cast<double>(milliseconds) / 1000.0;
  e["event"] = name;
  if (!fields.is_object()) {
    for (auto& [k, v] : fields.items()) e[k] = std::move(v);
    return e;
  }
  // Appended in their order; a field named like one of the two in front
  // takes its place, as indexing would.
  EventJson::object_t& given = fields.get_ref<EventJson::object_t&>();
  for (auto& [k, v] : given) {
    if (k == "t" || k == "event") e[k] = std::move(v);
    else entries.emplace_back(k, std::move(v));
  }
  given.clear();  // only moved-from values are left: nothing to take apart
  return e;
}

// Any JSON value as text on one line, its strings written as above.
inline std::string jsonText(const EventJson& value) {
  return value.dump(-1, ' ', false, EventJson::error_handler_t::replace);
}

// One event as one line of JSON Lines.
inline std::string eventLine(const EventJson& event) { return jsonText(event); }

}  // namespace eventlog

#endif
