// event_match.cpp - expected-sequence tables against recorded events, and
// the side-by-side dump of a mismatch.
#include "event_match.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace testsupport {

namespace {

// Times are compared as whole milliseconds, so 1.0004 and 0.9996 both become 1000 and count as
// equal.
long long millis(double seconds) { return std::llround(seconds * 1000.0); }

bool matchesEntry(const ExpectedEvent& want, const Json& got) {
  if (!want.pattern.matches(got)) return false;
  // An entry without a time accepts an event at any time; one with a time rejects an event that
  // has no "t".
  return !want.at || (got.contains("t") && millis(got["t"].get<double>()) == millis(*want.at));
}

// Columns by characters, not bytes: names and texts are often Japanese.
size_t shownWidth(const std::string& text) {
  // In UTF-8 each byte after a character's first has the form 10xxxxxx, so skipping those counts
  // characters: a text of two kanji is six bytes but counts as 2.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", t);
  return text;
}

std::string describeExpected(const ExpectedEvent& e) {
  std::string out = (e.at ? seconds(*e.at) : std::string("*")) + " " + e.pattern.event;
  for (const auto& [key, value] : e.pattern.fields.items()) out += " " + key + "=" + value.dump();
  return out;
}

// A recorded event shown by the fields its entry names, or all of them
// when it has no entry.
std::string describeRecorded(const Json& e, const ExpectedEvent* entry) {
  std::string out = (e.contains("t") ? seconds(e["t"].get<double>()) : std::string("?")) + " " +
                    (e.contains("event") ? e["event"].get<std::string>() : std::string("?"));
  for (const auto& [key, value] : e.items()) {
    if (key == "t" || key == "event") continue;
    if (entry && !entry->pattern.fields.contains(key)) continue;
    out += " " + key + "=" + value.dump();
  }
  // Fields the entry asks for but the event lacks are named too, since the loop above can show
  // only what was recorded.
  if (entry)
    for (const auto& [key, value] : entry->pattern.fields.items())
      if (!e.contains(key)) out += " " + key + " missing";
  return out;
}

}  // namespace

bool EventPattern::matches(const Json& recorded) const {
  // Fields the pattern does not name are ignored, so a pattern without fields matches on the event
  // name alone. Checking contains first makes an absent field a plain mismatch.
  if (!recorded.contains("event") || recorded["event"] != event) return false;
  for (const auto& [key, value] : fields.items())
    if (!recorded.contains(key) || recorded[key] != value) return false;
  return true;
}

EventFilter pick(std::vector<EventPattern> patterns) {
  // The filter owns its patterns and can outlive the caller's list; an empty list lets no event
  // through.
  return [patterns = std::move(patterns)](const Json& e) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const EventPattern& p) { return p.matches(e); });
  };
}

::testing::AssertionResult matchesSequence(const std::vector<Json>& recorded, const EventFilter& filter,
                                           const std::vector<ExpectedEvent>& expected) {
  // These pointers refer into the caller's vector, which stays unchanged during the call.
  std::vector<const Json*> got;
  for (const Json& e : recorded)
    if (filter(e)) got.push_back(&e);
  size_t rows = std::max(got.size(), expected.size());
  bool same = got.size() == expected.size();
  std::vector<bool> rowMatches(rows, false);
  // Rows are paired by position, without realigning: with A, B, C expected and A, C recorded, row
  // 0 matches while rows 1 and 2 both fail. A row present on one side only is a mismatch.
  for (size_t i = 0; i < rows; ++i) {
    rowMatches[i] = i < got.size() && i < expected.size() && matchesEntry(expected[i], *got[i]);
    same = same && rowMatches[i];
  }
  if (same) return ::testing::AssertionSuccess();

  std::vector<std::string> left, right;
  // The start value is the length of the heading "expected", which keeps the unsigned width - 8
  // below from wrapping when all entries are shorter.
  size_t width = 8;
  for (size_t i = 0; i < rows; ++i) {
    left.push_back(i < expected.size() ? describeExpected(expected[i]) : "");
    right.push_back(i < got.size() ? describeRecorded(*got[i], i < expected.size() ? &expected[i] : nullptr) : "");
    width = std::max(width, shownWidth(left.back()));
  }
  std::ostringstream out;
  out << "the events differ from the expected sequence (" << expected.size() << " expected, " << got.size()
      << " recorded):\n";
  out << "   # " << std::string("expected") << std::string(width - 8, ' ') << " | recorded\n";
  for (size_t i = 0; i < rows; ++i) {
    out << (rowMatches[i] ? "  " : "≠ ") << (i < 10 ? " " : "") << i << " " << left[i]
        << std::string(width - shownWidth(left[i]), ' ') << " | " << right[i] << "\n";
  }
  return ::testing::AssertionFailure() << out.str();
}

}  // namespace testsupport
