// event_match.h - checking a run's event log against an expected-sequence
// table. Each entry names only what matters (the event, its time when it
// matters, the fields that matter); the recorded events are first narrowed
// to the kinds the test is about, then compared entry by entry in order. A
// mismatch fails with both sequences side by side.
//
//   EXPECT_TRUE(matchesSequence(d().events, pick({"box", "registry"}), {
//       {0.0, "box", {{"answer", "yes"}}},
//       {4.0, "registry", {{"name", "TLATV8"}, {"value", 128000000}}},
//   }));
#ifndef VTALARM_TESTS_SUPPORT_EVENT_MATCH_H
#define VTALARM_TESTS_SUPPORT_EVENT_MATCH_H

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/device.h"

namespace testsupport {

using Json = dev::Json;

// An event by its name and the fields it must have (equal values).
struct EventPattern {
  EventPattern(const char* name) : event(name) {}
  EventPattern(std::string name, Json with = Json::object()) : event(std::move(name)), fields(std::move(with)) {}
  std::string event;
  Json fields = Json::object();
  bool matches(const Json& recorded) const;
};

// One entry of an expected sequence: the pattern, and the time in seconds
// when it matters (to the millisecond).
struct ExpectedEvent {
  ExpectedEvent(const char* name) : pattern(name) {}
  ExpectedEvent(std::string name, Json with = Json::object()) : pattern(std::move(name), std::move(with)) {}
  ExpectedEvent(double seconds, std::string name, Json with = Json::object())
      : at(seconds), pattern(std::move(name), std::move(with)) {}
  std::optional<double> at;
  EventPattern pattern;
};

// Which recorded events a sequence is about.
using EventFilter = std::function<bool(const Json&)>;
// The events matching any of the patterns.
EventFilter pick(std::vector<EventPattern> patterns);

// The events the filter keeps, compared in order with the expected ones:
// as many, each matching its entry.
::testing::AssertionResult matchesSequence(const std::vector<Json>& recorded, const EventFilter& filter,
                                           const std::vector<ExpectedEvent>& expected);

}  // namespace testsupport

#endif
