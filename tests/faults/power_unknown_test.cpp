// power_unknown_test.cpp - the power status unknown for an hour while
// the tool reads and logs: the unknown samples never make the power watch
// press the power-off key, even when the line then reads offline twice;
// only a later online sample followed by two offline ones does. The track
// log written meanwhile is whole.
#include <gtest/gtest.h>

#include "fault_support.h"

using namespace faulttest;

namespace {

constexpr double UNKNOWN_FROM = 1.5;
constexpr double OFFLINE_AT = 3601.5;
constexpr double ONLINE_AT = 3610.5;
constexpr double OFFLINE_AGAIN_AT = 3615.5;
constexpr double END = 3625;

}  // namespace

TEST(PowerUnknown, AnHourUnknownNeverSwitchesTheDeviceOff) {
  Json timeline = trackLogOn(3);
  for (Json step : Json::array({{{"at", UNKNOWN_FROM}, {"power", "unknown"}},
                                {{"at", 6},
                                 {"drive",
                                  {{"from", {{"lon", 503068860}, {"lat", 128482120}}},
                                   {"to", {{"lon", 503268860}, {"lat", 128682120}}},
                                   {"seconds", 3590}}}},
                                {{"at", OFFLINE_AT - 1}, {"state", true}},
                                {{"at", OFFLINE_AT}, {"power", "offline"}},
                                {{"at", ONLINE_AT - 1}, {"state", true}},
                                {{"at", ONLINE_AT}, {"power", "online"}},
                                {{"at", OFFLINE_AGAIN_AT}, {"power", "offline"}}}))
    timeline.push_back(step);
  testsupport::TempDir out;
  Played played = play(faultScenario(timeline, END, Json::object(), Json::array({logNoticeAnswer()}),
                                     {{"power", "online"}}),
                       out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);

  std::vector<Json> states = played.named("state");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["powerHistory"], Json::array({255, 255, 255}));
  // Offline ever since, and still no press: the unknown samples stood
  // where the watch needs an online one.
  EXPECT_EQ(states[1]["powerHistory"], Json::array({0, 0, 0}));
  // One power-off press (down and up), on the second offline tick after the
  // online sample.
  std::vector<Json> keys = played.named("keybd");
  ASSERT_EQ(keys.size(), 2u);
  for (const Json& k : keys) {
    EXPECT_EQ(k["vk"], 0xDF);
    EXPECT_GT(k["t"].get<double>(), OFFLINE_AGAIN_AT + 1);
    EXPECT_LT(k["t"].get<double>(), OFFLINE_AGAIN_AT + 2.1);
  }
  // A line a second for the whole hour, none lost.
  std::vector<Json> files = played.named("file");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> lines = checkTrackLog(played, files.front()["path"]);
  EXPECT_GT(lines.size(), 3600u);
}
