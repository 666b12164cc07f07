// timeline.cpp - readable forms of the events: a table of formats by event
// name, and a plain "key=value" form for any event without one.
#include "run/timeline.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "alarm/alarm_rules.h"
#include "event_line.h"
#include "files/shown_text.h"
#include "wtext.h"

namespace sim {

namespace {

// A value in the timeline: strings as they are, other values as JSON
// (whole numbers written as JSON writes them, without its writer).
std::string plain(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // A null shows the same "-" that field gives for a key the event lacks.
  if (v.is_null()) return "-";
  // Unsigned is tested first because the JSON library also calls an unsigned number an integer;
  // read as int64_t, a value above that type's range would come out negative.
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return eventlog::jsonText(v);
}

// True when JSON writes the text between its quotes as it is: printable
// ASCII without a quote or a backslash.
bool needsNoEscape(const std::string& text) {
  for (char c : text) {
    // Bytes of UTF-8 sequences lie above 0x7E, so text outside ASCII takes the longer way through
    // jsonText in quoted.
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E || b == '"' || b == '\\') return false;
  }
  return true;
}

// A text shown in quotes, with line breaks and quotes escaped as in JSON.
std::string quoted(const Json& v) {
  // Values that are not strings go without quotes, so the number 5 shows as 5 and the text "5" as
  // "5" in quotes.
  if (!v.is_string()) return plain(v);
  const std::string& text = v.get_ref<const std::string&>();
  if (needsNoEscape(text)) return "\"" + text + "\"";
  return eventlog::jsonText(v);
}

// Formats read their keys through this, so an event that lacks one still gets its line, with "-"
// in that spot, instead of an exception.
std::string field(const Json& e, const char* key) {
  auto it = e.find(key);
  return it == e.end() ? std::string("-") : plain(*it);
}

// As field, but a string comes out in quotes. A missing key gives a bare "-", which tells it from
// a text that is itself a dash.
std::string quotedField(const Json& e, const char* key) {
  auto it = e.find(key);
  return it == e.end() ? std::string("-") : quoted(*it);
}

// A rectangle given as [l, t, r, b] or {left, top, right, bottom}.
std::string rect(const Json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end()) return "-";
  const Json& r = *it;
  // The four members are taken by name, so the order shown is left, top, right, bottom however the
  // object holds them.
  if (r.is_object() && r.contains("left") && r.contains("top") && r.contains("right") && r.contains("bottom"))
    return plain(r["left"]) + "," + plain(r["top"]) + "," + plain(r["right"]) + "," + plain(r["bottom"]);
  if (r.is_array()) {
    std::string out;
    // An array is joined as it stands, without a check of its length: [0,0,240,26] gives
    // 0,0,240,26.
    for (const Json& x : r) out += (out.empty() ? "" : ",") + plain(x);
    return out;
  }
  return plain(r);
}

// Gives one of two words for a boolean. A missing key or another type goes to field, so an odd
// value is shown as it is and not passed off as the `no` word.
std::string flag(const Json& e, const char* key, const char* yes, const char* no) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_boolean()) return field(e, key);
  return it->get<bool>() ? yes : no;
}

// The form for events without a format, and for a list event whose rows are not an array. "t" and
// "event" are left out because timelineLine already puts them at the front. A member mode with the
// value 2 reads mode=2, and two spaces part the members.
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

// Built on the first call and kept for the rest of the process. A kind without an entry, such as
// "state" or "gps", still gets a line, through generic. An entry returns only what follows the
// time and the name; timelineLine adds those.
const std::map<std::string, Format>& formats() {
  static const std::map<std::string, Format> table = {
      {"label",
       [](const Json& e) {
         // Pads to six columns so the texts line up: "coord" gets one space here and one more from
         // the join. A longer name is kept whole.
         std::string control = field(e, "control");
         if (control.size() < 6) control.resize(6, ' ');
         return control + " " + field(e, "text");
       }},
      {"list",
       [](const Json& e) {
         // Rows "a" and "b" give: 2 rows, two spaces, then "a", "b". An empty array gives just 0
         // rows.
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
      {"unanswered",
       [](const Json& e) {
         // A box is known by its text and a dialog by its title, so the kind decides which key is
         // quoted.
         bool box = field(e, "kind") == "box";
         return field(e, "kind") + " " + quotedField(e, box ? "text" : "title") + ": no answer fits, given " +
                field(e, "answer");
       }},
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

namespace {

// Seconds with three decimals, right-aligned in nine columns, as "%9.3f"
// prints them.
void timeText(char* out, size_t size, double t) {
  char digits[32];
  // to_chars ignores the locale and writes no terminating zero; the zero is added at the end of
  // this function.
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, t, std::chars_format::fixed, 3);
  // Fails when the digits do not fit: 1e30 needs 35 characters in this form. snprintf then writes
  // what fits in `out` and cuts the rest.
  if (r.ec != std::errc()) {
    std::snprintf(out, size, "%9.3f", t);
    return;
  }
  // 12.345 has six characters and gets three spaces. Ten characters, as in 123456.789, get none
  // and push the rest of the line to the right.
  size_t n = static_cast<size_t>(r.ptr - digits), pad = n < 9 ? 9 - n : 0;
  // The 1 is for the terminating zero. Without this test the two copies below could run past
  // `out`.
  if (pad + n + 1 > size) {
    std::snprintf(out, size, "%9.3f", t);
    return;
  }
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, digits, n);
  out[pad + n] = 0;
}

}  // namespace

std::string timelineLine(const Json& event) {
  // An event without a numeric "t" is shown at 0.000.
  double t = event.contains("t") && event["t"].is_number() ? event["t"].get<double>() : 0.0;
  std::string name = event.contains("event") ? plain(event["event"]) : "?";
  char time[32];
  timeText(time, sizeof time, t);
  // Names longer than nine characters, such as "processExit", are not cut; their line just starts
  // its details further right.
  if (name.size() < 9) name.resize(9, ' ');
  // Looks up the unpadded name again, because `name` may now end in spaces and would miss its key.
  // Without an "event" member the empty name finds no format and generic takes over.
  auto it = formats().find(event.contains("event") ? plain(event["event"]) : "");
  std::string rest = it != formats().end() ? it->second(event) : generic(event);
  std::string line = std::string(time) + "  " + name + " " + rest;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Values come from the device's files and the host's screen: control
  // characters (a terminal's escape sequences, line ends) are shown, not sent.
  return shownText(line);
}


namespace {

// A vector and not a map, so that timelineKinds lists the kinds in the order written here.
const std::vector<std::pair<std::string, std::string>>& legends() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"label", "a label of the tool's window changed: which (coord, file, folder) and its text"},
      {"list", "the point list was filled: its rows"},
      {"sound", "the tool played a sound; \\Windows\\Alarm<n>.wav is an alert of level n"},
      {"banner", "the tool painted its alert banner: text, style (0 white, 1 red), rectangle"},
      {"box", "a message box and the scripted user's answer"},
      {"dialog", "the file dialog and its answer"},
      {"menu", "a menu item: id, check mark, greyed or not"},
      {"post", "a message posted to a window: class, message, wparam, lparam"},
      {"process", "a program started: application, command line, result"},
      {"registry", "a registry value written: key, name = value"},
      {"hook", "the keyboard hook installed or removed"},
      {"keybd", "a synthetic key press: virtual key, flags"},
      {"file", "a line appended to a file on the device"},
      {"screenshot", "a screenshot written"},
      {"state", "the tool's state record, field by field"},
      {"processExit", "a program of the device ended, with its code"},
      {"hostStart", "the stand-in host was started"},
      {"input", "a scripted user's input: a tap, a select, a key"},
      {"key", "a key event through the keyboard hook: passed on or swallowed"},
      {"ignored", "a scripted input that had nothing to go to, and why"},
      {"suspend", "the device was switched off"},
      {"tick", "a test program's tick"},
      {"gps", "the receiver through gpsd: connected, fix, no fix, no receiver or lost"},
      {"halt", "the device halted: why"},
      {"exit", "the tool's exit code at the end of the run"},
  };
  return table;
}

// Adds a path once and keeps the order of first appearance. A log file appended to a hundred times
// therefore counts as one file in the summary.
void remember(std::vector<std::string>& files, const std::string& path) {
  for (const std::string& f : files)
    if (f == path) return;
  files.push_back(path);
}

}  // namespace

// timelineLines recognises the quiet view by comparing `only` with the set built here. Any view
// with just these four kinds gets the same filter on sounds, and a kind added here changes what
// counts as quiet.
TimelineView quietTimelineView() {
  TimelineView v;
  v.legend = false;
  v.only = {"sound", "box", "dialog", "halt"};
  return v;
}

// Filled once from the legend table; later calls return the same vector.
const std::vector<std::string>& timelineKinds() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> k;
    for (const auto& [kind, text] : legends()) k.push_back(kind);
    return k;
  }();
  return kinds;
}

// The empty text for an unknown kind is what makes timelineLines leave out the legend line.
std::string timelineLegend(const std::string& kind) {
  for (const auto& [k, text] : legends())
    if (k == kind) return text;
  return "";
}

std::string timelineLines(const Json& event, TimelineView& view) {
  std::string kind = event.contains("event") ? plain(event["event"]) : "?";
  // A sound is an alert when alarmSoundLevel gives its path a level other than 0; the others are
  // ordinary sounds.
  bool alert = kind == "sound" && alarmSoundLevel(wtext::utf16(field(event, "path")).c_str()) != 0;
  // Counting and remembering come before the filters below, so the summary also covers events the
  // view hides.
  if (alert) ++view.alerts;
  if (kind == "box") ++view.boxes;
  if (kind == "file") remember(view.filesWritten, field(event, "path"));
  if (kind == "screenshot") remember(view.filesWritten, field(event, "path"));
  // An empty set means every kind, hence the first test. Returning here also leaves the kind out
  // of `seen`.
  if (!view.only.empty() && !view.only.count(kind)) return "";
  // Quiet shows only the sounds that are alerts.
  if (kind == "sound" && !alert && view.only == quietTimelineView().only) return "";
  std::string out;
  // insert reports true only the first time a kind is added. With the legend off, the && stops
  // before the insert and `seen` stays as it is.
  if (view.legend && view.seen.insert(kind).second) {
    std::string legend = timelineLegend(kind);
    if (!legend.empty()) out += "           (" + kind + ": " + legend + ")\n";
  }
  return out + timelineLine(event) + "\n";
}

std::string timelineSummary(const TimelineView& view, int exitCode) {
  // Only 1 takes the singular: 0 alerts, 1 alert, 2 alerts.
  auto count = [](size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  std::string files;
  // Two paths a and b end up as "2 files written (a, b)"; with none the brackets are left out.
  for (const std::string& f : view.filesWritten) files += (files.empty() ? "" : ", ") + f;
  return "summary: " + count(view.alerts, "alert", "alerts") + ", " + count(view.boxes, "box", "boxes") + ", " +
         count(view.filesWritten.size(), "file", "files") + " written" + (files.empty() ? "" : " (" + files + ")") +
         ", exit code " + std::to_string(exitCode);
}

}  // namespace sim
