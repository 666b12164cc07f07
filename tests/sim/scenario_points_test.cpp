// scenario_points_test.cpp - a scenario's `points` file may give its points
// in degrees of either datum beside arc-milliseconds and read-out texts;
// world degrees become the Tokyo-datum position the tool's own conversion
// puts a device standing there at.
#include <gtest/gtest.h>

#include "scenario/scenario.h"

TEST(ScenarioPoints, degreesWithTheirDatumBecomeArcMilliseconds) {
  sim::Scenario s = sim::parseScenario(R"({"device": {"files": [{"path": "\\p.rcm", "points": [
    {"name": "world", "lon": 139.7222222222, "lat": 35.5555555556, "datum": "world"},
    {"name": "tokyo", "lon": 139.7222222222, "lat": 35.5555555556, "datum": "tokyo"},
    {"name": "arc-ms", "lon": 503000000, "lat": "35°33′20.00"}
  ]}]}})",
                                       "p.json", ".");
  const std::vector<sim::PointSpec>& p = s.device.files.at(0).points;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].lon, 503011520);
  EXPECT_EQ(p[0].lat, 127988337);
  EXPECT_EQ(p[1].lon, 503000000);
  EXPECT_EQ(p[1].lat, 128000000);
  EXPECT_EQ(p[2].lon, 503000000);
  EXPECT_EQ(p[2].lat, "35°33′20.00");
}
