// power_watch_test.cpp - the external power watch in runs of the tool: one
// table of AC line samples, one per tick, and the ticks on which the
// power-off key is pressed.
#include <gtest/gtest.h>

#include <sstream>

#include "scenario_support.h"

using namespace hctest;

namespace {

constexpr int TICK_MS = 998;
constexpr int BEFORE_TICK_MS = 300;  // steps come this long before their tick

// Samples, one word per tick: "0", "1", "255" the line status seen; "x" the
// status call fails (the line stays as it was); "-" the option is off on
// that tick (switched with command 40016, the line as it was). The first
// sample is the device's start value, the others are `power` steps.
Json powerTimeline(const std::string& samples, int& ticks, Json& startValue) {
  Json timeline = Json::array();
  std::istringstream words(samples);
  std::string word;
  bool off = false;
  ticks = 0;
  while (words >> word) {
    ++ticks;
    double at = (ticks * TICK_MS - BEFORE_TICK_MS) / 1000.0;
    if ((word == "-") != off) {
      timeline.push_back({{"at", at}, {"command", 40016}});
      off = !off;
    }
    if (word == "x")
      timeline.push_back({{"at", at}, {"fault", {{"call", "GetSystemPowerStatusEx2"}, {"calls", {1}}}}});
    else if (ticks == 1)
      startValue = std::stoi(word);
    else if (word != "-")
      timeline.push_back({{"at", at}, {"power", std::stoi(word)}});
  }
  return timeline;
}

std::string repeat(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " " + word;
  return out;
}

}  // namespace

TEST(PowerWatch, OnlinePowerThenTwoOfflineTicksPressesThePowerOffKey) {
  struct Case {
    std::string samples;
    std::vector<uint64_t> pressedOnTicks;
  };
  const std::vector<Case> cases = {
      {"1 0 0", {3}},
      {"1 0 1 0 0", {5}},
      {"1 255 0 0", {}},
      {"0 0 0", {}},  // offline from the start: the history starts at 0, 0, 0
      {"1 0 0 0", {3}},
      {"1 0" + repeat("-", 120) + " 0", {123}},  // the history waits while the option is off
      {"1 0 x 0 0", {}},                         // a failed status call reads as unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples.substr(0, 20));
    int ticks = 0;
    Json startValue;
    Json timeline = powerTimeline(c.samples, ticks, startValue);
    Json scenario = {{"device", {{"power", startValue}}},
                     {"answers", Json::array({{{"dialog", "open"}, {"cancel", true}, {"after", 0}}})},
                     {"timeline", timeline},
                     {"end", (ticks * TICK_MS + 500) / 1000.0}};
    sim::RunResult r = play(scenario);
    ASSERT_EQ(r.status, 0) << r.problem;
    std::vector<uint64_t> pressed;
    std::vector<Json> keys = named(r, "keybd");
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i]["vk"], 0xDF);
      EXPECT_EQ(keys[i]["flags"], i % 2 == 0 ? 0x4 : 0x6);  // silent down, then silent up
      if (i % 2 == 0) pressed.push_back((ms(keys[i]) + TICK_MS / 2) / TICK_MS);
    }
    EXPECT_EQ(keys.size() % 2, 0u);
    EXPECT_EQ(pressed, c.pressedOnTicks);
    EXPECT_EQ(named(r, "suspend").size(), pressed.size());
  }
}
