// steps_check_test.cpp - the scenario checks of the `key`, `power` and
// `fault` steps and of the host's `zoomBar`: good values load, bad ones are
// refused with a message at their place.
#include <gtest/gtest.h>

#include "scenario/scenario.h"

namespace {

// Feeds small JSON texts to the scenario parser and compares the problems it reports. This helper
// turns the parser's ScenarioError into its list of problems, and an empty list means the text
// loaded; an exception of another type passes through and fails the test. step builds the text
// around a single timeline entry, so its problems are placed at timeline[0], while host settings
// are given as whole documents.
std::vector<std::string> problemsOf(const std::string& json) {
  try {
    sim::parseScenario(json, "t.json", ".");
  } catch (const sim::ScenarioError& e) {
    return e.problems;
  }
  return {};
}

std::string step(const std::string& entry) { return R"({"timeline": [{"at": 1, )" + entry + "}]}"; }

}  // namespace

TEST(KeyStepsCheck, GoodValuesLoad) {
  // A key may be a name, a number or an object for just its press or release. Null is a valid
  // value for zoomBar and for knobRow.
  for (const char* entry : {R"("key": "up")", R"("key": "enter")", R"("key": 13)", R"("key": {"press": "left"})",
                            R"("key": {"release": 39})", R"("power": "unknown")", R"("power": 255)",
                            R"("fault": {"call": "SetWindowsHookExW", "from": 1})",
                            R"("fault": {"call": "UnhookWindowsHookEx", "calls": [1, 3]})",
                            R"("fault": {"call": "_wfopen", "off": true})"}) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(problemsOf(step(entry)).empty());
  }
  EXPECT_TRUE(problemsOf(R"({"host": {"zoomBar": null}})").empty());
  EXPECT_TRUE(
      problemsOf(R"({"host": {"zoomBar": {"rect": [0, 100, 20, 300], "knobRow": null, "knobColour": "white565"}}})")
          .empty());
}

TEST(KeyStepsCheck, BadValuesAreRefusedAtTheirPlace) {
  struct Case {
    std::string json;
    std::string message;
  };
  // Limits are tried just outside the range: 256 is refused where 255 loads, and 0 where counting
  // starts at 1. A rectangle fails both with three numbers and with its right edge before its
  // left.
  const std::vector<Case> cases = {
      {step(R"("key": "jump")"),
       R"(t.json:1: timeline[0].key: expected a key ("up", "down", "left", "right", "enter", "escape") or a )"
       R"(virtual-key number, got "jump")"},
      {step(R"("key": 0)"), "t.json:1: timeline[0].key: must be at least 1, got 0"},
      {step(R"("key": {"press": "up", "release": "up"})"), "t.json:1: timeline[0].key"},
      {step(R"("power": 256)"), "t.json:1: timeline[0].power: must be at most 255, got 256"},
      {step(R"("power": "mains")"), "t.json:1: timeline[0].power"},
      {step(R"("fault": {"calls": [1]})"), "t.json:1: timeline[0].fault.call: missing required value"},
      {step(R"("fault": {"call": "GetDC", "calls": []})"),
       "t.json:1: timeline[0].fault.calls: expected at least one call number"},
      {step(R"("fault": {"call": "GetDC", "from": 0})"), "t.json:1: timeline[0].fault.from: must be at least 1, got 0"},
      {R"({"host": {"zoomBar": {"rect": [0, 100, 20]}}})",
       "t.json:1: host.zoomBar.rect: expected [left, top, right, bottom], got an array"},
      {R"({"host": {"zoomBar": {"rect": [20, 100, 0, 300]}}})",
       "t.json:1: host.zoomBar.rect: right and bottom must not lie before left and top"},
      {R"({"host": {"zoomBar": {"knobColour": "red"}}})", "t.json:1: host.zoomBar.knobColour"},
      {R"({"host": {"zoomBar": {"knob": 3}}})", "t.json:1: host.zoomBar.knob: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::vector<std::string> problems = problemsOf(c.json);
    // Exactly one problem, so a bad value mustn't set off follow-up messages. The assertion also
    // guards the access to problems[0].
    ASSERT_EQ(problems.size(), 1u);
    // Only the beginning is compared, so a case may give just the place and leave the wording
    // open.
    EXPECT_EQ(problems[0].substr(0, c.message.size()), c.message);
  }
}
