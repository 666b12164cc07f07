// timeline.cpp - readable forms of the events: a table of formats by event
// name, and a plain "key=value" form for any event without one.
#include "run/timeline.h"

#include <cstdio>
#include <functional>
#include <map>

#include "files/shown_text.h"

namespace sim {

namespace {

// A value in the timeline: strings as they are, other values as JSON.
std::string plain(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "-";
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A text shown in quotes, with line breaks and quotes escaped as in JSON.
std::string quoted(const Json& v) {
  if (!v.is_string()) return plain(v);
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string field(const Json& e, const char* key) {
  auto it = e.find(key);
  return it == e.end() ? std::string("-") : plain(*it);
}

std::string quotedField(const Json& e, const char* key) {
  auto it = e.find(key);
  return it == e.end() ? std::string("-") : quoted(*it);
}

// A rectangle given as [l, t, r, b] or {left, top, right, bottom}.
std::string rect(const Json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end()) return "-";
  const Json& r = *it;
  if (r.is_object() && r.contains("left") && r.contains("top") && r.contains("right") && r.contains("bottom"))
    return plain(r["left"]) + "," + plain(r["top"]) + "," + plain(r["right"]) + "," + plain(r["bottom"]);
  if (r.is_array()) {
    std::string out;
    for (const Json& x : r) out += (out.empty() ? "" : ",") + plain(x);
    return out;
  }
  return plain(r);
}

std::string flag(const Json& e, const char* key, const char* yes, const char* no) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_boolean()) return field(e, key);
  return it->get<bool>() ? yes : no;
}

std::string generic(const Json& e) {
  std::string out;
  for (auto it = e.begin(); it != e.end(); ++it) {
    if (it.key() == "t" || it.key() == "event") continue;
    if (!out.empty()) out += "  ";
    out += it.key() + "=" + quoted(it.value());
  }
  return out;
}

using Format = std::function<std::string(const Json&)>;

const std::map<std::string, Format>& formats() {
  static const std::map<std::string, Format> table = {
      {"label",
       [](const Json& e) {
         std::string control = field(e, "control");
         if (control.size() < 6) control.resize(6, ' ');
         return control + " " + field(e, "text");
       }},
      {"list",
       [](const Json& e) {
         auto it = e.find("rows");
         if (it == e.end() || !it->is_array()) return generic(e);
         std::string out = std::to_string(it->size()) + (it->size() == 1 ? " row" : " rows");
         for (size_t i = 0; i < it->size(); ++i) out += (i ? ", " : "  ") + quoted((*it)[i]);
         return out;
       }},
      {"sound", [](const Json& e) { return field(e, "path"); }},
      {"banner",
       [](const Json& e) { return quotedField(e, "text") + "  " + field(e, "style") + "  " + rect(e, "rect"); }},
      {"box", [](const Json& e) { return quotedField(e, "text") + " -> " + field(e, "answer"); }},
      {"dialog", [](const Json& e) { return quotedField(e, "title") + " -> " + field(e, "answer"); }},
      {"menu",
       [](const Json& e) {
         return field(e, "id") + "  " + flag(e, "checked", "checked", "unchecked") + "  " +
                flag(e, "enabled", "enabled", "greyed");
       }},
      {"post",
       [](const Json& e) {
         return field(e, "class") + "  " + field(e, "message") + "  " + field(e, "wparam") + "  " +
                field(e, "lparam");
       }},
      {"process",
       [](const Json& e) {
         return field(e, "application") + "  " + quotedField(e, "commandLine") + " -> " +
                flag(e, "ok", "started", "failed");
       }},
      {"registry",
       [](const Json& e) { return field(e, "key") + "  " + field(e, "name") + " = " + quotedField(e, "value"); }},
      {"hook", [](const Json& e) { return flag(e, "installed", "installed", "removed"); }},
      {"keybd", [](const Json& e) { return "vk " + field(e, "vk") + "  flags " + field(e, "flags"); }},
      {"file", [](const Json& e) { return field(e, "path") + "  " + quotedField(e, "line"); }},
      {"screenshot", [](const Json& e) { return field(e, "path"); }},
      {"exit", [](const Json& e) { return "code " + field(e, "code"); }},
      {"processExit", [](const Json& e) { return field(e, "process") + "  code " + field(e, "code"); }},
      {"halt", [](const Json& e) { return field(e, "reason"); }},
  };
  return table;
}

}  // namespace

std::string timelineLine(const Json& event) {
  double t = event.contains("t") && event["t"].is_number() ? event["t"].get<double>() : 0.0;
  std::string name = event.contains("event") ? plain(event["event"]) : "?";
  char time[32];
  std::snprintf(time, sizeof time, "%9.3f", t);
  if (name.size() < 9) name.resize(9, ' ');
  auto it = formats().find(event.contains("event") ? plain(event["event"]) : "");
  std::string rest = it != formats().end() ? it->second(event) : generic(event);
  std::string line = std::string(time) + "  " + name + " " + rest;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Values come from the device's files and the host's screen: control
  // characters (a terminal's escape sequences, line ends) are shown, not sent.
  return shownText(line);
}

std::string eventLine(const Json& event) { return event.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace sim
