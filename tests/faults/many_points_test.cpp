// many_points_test.cpp - a custom information file of 10,000 points: all
// of them land in the list, in file order; the proximity pass looks at the
// first 300 rows only, so driving onto a point further down raises no
// alarm, while driving onto one of the first rows does.
#include <gtest/gtest.h>

#include "fault_support.h"

using namespace faulttest;

namespace {

constexpr int POINTS = 10000;

// Point i on a grid over the whole box, neighbours more than 10 km apart.
LONG pointLon(int i) { return 440000001 + (i % 100) * 990000; }
LONG pointLat(int i) { return 72000001 + (i / 100) * 920000; }

Json drive(double at, LONG fromLon, LONG toLon, LONG lat, double seconds) {
  return {{"at", at},
          {"drive", {{"from", {{"lon", fromLon}, {"lat", lat}}}, {"to", {{"lon", toLon}, {"lat", lat}}}, {"seconds", seconds}}}};
}

}  // namespace

TEST(ManyPoints, TenThousandPointsLoadAndOnlyTheFirst300Alarm) {
  Json points = Json::array();
  for (int i = 0; i < POINTS; ++i)
    points.push_back({{"name", "p" + std::to_string(i)}, {"lon", pointLon(i)}, {"lat", pointLat(i)}});
  Json device = faultScenario({}, 1)["device"];
  device["files"].push_back({{"path", "\\My Documents\\many.rcm"}, {"points", points}});
  const int far = POINTS - 1, near = 5;
  Json timeline = {
      {{"at", 1}, {"foreground", "tool"}},
      {{"at", 1.2}, {"command", 40007}},
      {{"at", 2.5}, {"foreground", "host"}},
      drive(4, pointLon(far) - 500000, pointLon(far), pointLat(far), 8),
      {{"at", 14}, {"state", true}},
      drive(15, pointLon(near) + 500000, pointLon(near), pointLat(near), 8),
      {{"at", 25}, {"state", true}},
  };
  Json host = {{"position", {{"lon", pointLon(far) - 500000}, {"lat", pointLat(far)}}}};
  Json answers = {{{"dialog", "open"}, {"pick", "\\My Documents\\many.rcm"}, {"after", 0.5}}};
  testsupport::TempDir out;
  Played played = play(faultScenario(timeline, 27, host, answers, device), out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);

  std::vector<Json> lists = played.named("list");
  ASSERT_FALSE(lists.empty());
  const Json& rows = lists.back()["rows"];
  ASSERT_EQ(rows.size(), static_cast<size_t>(POINTS));
  EXPECT_EQ(rows[0], "p0,440000001,72000001");
  EXPECT_EQ(rows[far], "p9999,538010001,163080001");

  std::vector<Json> states = played.named("state");
  ASSERT_EQ(states.size(), 2u);
  // On row 9999: nothing fired, and no entry past the 300 evaluated ones
  // was written.
  EXPECT_EQ(states[0]["alertIndex"], -1);
  EXPECT_EQ(states[0]["alertCountdown"], 0);
  EXPECT_EQ(states[0]["lastDistance"].size(), 301u);
  EXPECT_EQ(states[0]["lastDistance"][300], 0);
  for (const Json& s : played.named("sound")) EXPECT_GT(s["t"].get<double>(), 15) << s.dump();
  // On row 5: the ladder down to the 100 m message.
  EXPECT_EQ(states[1]["alertText"], "100m p" + std::to_string(near));
  EXPECT_EQ(states[1]["lastDistance"][300], 0);
  EXPECT_FALSE(played.named("sound").empty());
}
