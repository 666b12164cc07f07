// track_points_test.cpp - a track's points read back exactly as they were
// put in, whichever form their block took: small offsets, offsets at the
// very ends of 16 bits, blocks one past them (a jump, a long gap, the ends
// of 32 bits), and the last block not filled yet.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "track/track_points.h"

namespace {

struct Case {
  std::string name;
  std::vector<sim::TrackPoint> points;
};

// n points a second apart, moving (dLon, dLat) arc-milliseconds a second.
std::vector<sim::TrackPoint> drive(size_t n, int32_t dLon, int32_t dLat, int32_t stepMs = 1000) {
  std::vector<sim::TrackPoint> v;
  for (size_t i = 0; i < n; ++i) {
    int32_t k = static_cast<int32_t>(i);
    v.push_back({k * stepMs, 503000000 + k * dLon, 128000000 - k * dLat});
  }
  return v;
}

TEST(TrackPointsTest, PointsReadBackAsTheyWerePutIn) {
  std::vector<sim::TrackPoint> jump = drive(40, 500, 300);
  jump[20].lon += 40000;  // a fix far off for one point
  std::vector<sim::TrackPoint> gap = drive(40, 500, 300);
  for (size_t i = 18; i < gap.size(); ++i) gap[i].ms += 3600000;  // an hour without a fix
  // Blocks with one point one past an end of 16 bits, in each of its
  // three numbers and at each end, between blocks just at the ends.
  std::vector<sim::TrackPoint> past;
  for (int32_t sim::TrackPoint::*field : {&sim::TrackPoint::ms, &sim::TrackPoint::lon, &sim::TrackPoint::lat})
    for (int32_t end : {INT16_MIN - 1, INT16_MAX + 1, INT16_MIN, INT16_MAX}) {
      std::vector<sim::TrackPoint> block = drive(16, 0, 0);
      for (sim::TrackPoint& q : block) q.ms = block[0].ms;
      block[5].*field = block[0].*field + end;
      past.insert(past.end(), block.begin(), block.end());
    }
  std::vector<sim::TrackPoint> extremes = {{0, INT32_MAX, INT32_MIN}, {1, INT32_MIN, INT32_MAX}, {INT32_MAX, 0, 0}};
  for (int i = 0; i < 14; ++i) extremes.push_back({INT32_MAX, INT32_MAX, INT32_MIN});
  std::mt19937 random(3);
  std::vector<sim::TrackPoint> noise;
  for (int i = 0; i < 500; ++i)
    noise.push_back({static_cast<int32_t>(random() >> 1), static_cast<int32_t>(random()), static_cast<int32_t>(random())});
  const Case cases[] = {
      {"none", {}},
      {"one", drive(1, 0, 0)},
      {"a block less one", drive(15, 500, 300)},
      {"a block", drive(16, 500, 300)},
      {"a block and one", drive(17, 500, 300)},
      {"an hour at 1 Hz", drive(3600, 450, -280)},
      {"standing still", drive(100, 0, 0)},
      {"5 Hz", drive(100, 100, 60, 200)},
      {"a jump", jump},
      {"a long gap", gap},
      {"one past them, or just at them", past},
      {"the ends of 32 bits", extremes},
      {"noise", noise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::TrackPoints points;
    points.reserve(c.points.size());
    for (const sim::TrackPoint& p : c.points) points.push_back(p);
    ASSERT_EQ(points.size(), c.points.size());
    EXPECT_EQ(points.empty(), c.points.empty());
    size_t wrong = 0, i = 0;
    for (const sim::TrackPoint& p : points) {  // in order
      const sim::TrackPoint& want = c.points[i++];
      wrong += p.ms != want.ms || p.lon != want.lon || p.lat != want.lat;
    }
    EXPECT_EQ(i, c.points.size());
    for (size_t k = c.points.size(); k-- > 0;) {  // and at random
      sim::TrackPoint p = points[k];
      wrong += p.ms != c.points[k].ms || p.lon != c.points[k].lon || p.lat != c.points[k].lat;
    }
    EXPECT_EQ(wrong, 0u);
    if (!c.points.empty()) {
      EXPECT_EQ(points.back().ms, c.points.back().ms);
      EXPECT_EQ(points.front().lat, c.points.front().lat);
    }
  }
}

}  // namespace
