// three_points_scenario_test.cpp - the shipped scenario that drives the
// real tool past a plain, a "!!" and a "!!!" point: every alert in order
// with its sound, the banner's look for each point, the banner repeated
// for six ticks after the last alert of a point, and a screenshot of each
// point's last banner.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace {

using sim::Json;

const char* const PLAIN = "東京タワー";
const char* const DOUBLE = "踏切!!";
const char* const TRIPLE = "急カーブ!!!";

struct Alert {
  int sound;
  std::string text;
  bool operator==(const Alert&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Alert& a) { return out << a.sound << " " << a.text; }

long long ms(const Json& e) { return std::llround(e["t"].get<double>() * 1000); }

TEST(ThreePointsScenario, alertsBannersAndScreenshots) {
  testsupport::TempDir out;
  sim::Scenario scenario = sim::loadScenario(std::filesystem::path(VTA_SOURCE_DIR) / "scenarios" / "three_points.json");
  sim::RunOptions options;
  options.outDir = out.path();
  sim::RunResult r = sim::runScenario(scenario, options);
  ASSERT_EQ(r.status, 0) << r.problem;

  // Each sound with the banner painted on the same tick.
  std::vector<Alert> alerts;
  for (size_t i = 0; i < r.events.size(); ++i) {
    const Json& e = r.events[i];
    if (e["event"] != "sound") continue;
    std::string path = e["path"];
    ASSERT_EQ(path.rfind("\\Windows\\Alarm", 0), 0u) << path;
    std::string text = "(no banner)";
    for (size_t j = i + 1; j < r.events.size() && ms(r.events[j]) == ms(e); ++j)
      if (r.events[j]["event"] == "banner") text = r.events[j]["text"];
    alerts.push_back({path[14] - '0', text});
  }
  auto name = [](const char* prefix, const char* point) { return std::string(prefix) + point; };
  std::vector<Alert> expected = {
      {1, name("10km ", PLAIN)},  {1, name("5 km ", PLAIN)},  {2, name("1 km ", PLAIN)},
      {3, name("500m ", PLAIN)},  {4, name("100m ", PLAIN)},  {1, name("10km ", DOUBLE)},
      {1, name("5 km ", DOUBLE)}, {2, name("1 km ", DOUBLE)}, {3, name("450m ", DOUBLE)},
      {3, name("350m ", DOUBLE)}, {3, name("250m ", DOUBLE)}, {3, name("150m ", DOUBLE)},
      {4, name("75m ", DOUBLE)},  {4, name("0m ", DOUBLE)},   {1, name("10km ", TRIPLE)},
      {1, name("5 km ", TRIPLE)}, {2, name("1 km ", TRIPLE)}, {2, name("900m ", TRIPLE)},
      {2, name("800m ", TRIPLE)}, {2, name("700m ", TRIPLE)}, {2, name("600m ", TRIPLE)},
      {3, name("450m ", TRIPLE)}, {3, name("350m ", TRIPLE)}, {3, name("250m ", TRIPLE)},
      {3, name("150m ", TRIPLE)}, {4, name("75m ", TRIPLE)},  {4, name("0m ", TRIPLE)},
  };
  EXPECT_EQ(alerts, expected);

  // The look of every banner follows its point; the last alert of each
  // point is painted on six ticks in a row.
  std::map<std::string, int> paintedTimes;
  for (const Json& e : r.events) {
    if (e["event"] != "banner") continue;
    std::string text = e["text"];
    bool plain = text.find("!!") == std::string::npos;
    EXPECT_EQ(e["style"], plain ? 0 : 1) << text;
    EXPECT_EQ(e["rect"], plain ? (Json{20, 248, 220, 277}) : (Json{20, 215, 220, 244})) << text;
    ++paintedTimes[text];
  }
  EXPECT_EQ(paintedTimes[name("100m ", PLAIN)], 6);
  EXPECT_EQ(paintedTimes[name("0m ", DOUBLE)], 6);
  EXPECT_EQ(paintedTimes[name("0m ", TRIPLE)], 6);

  // Three screenshots, each taken while its point's last banner is shown.
  std::vector<std::string> shownAtShot;
  std::string shown;
  for (const Json& e : r.events) {
    if (e["event"] == "banner") shown = e["text"];
    if (e["event"] == "screenshot") {
      shownAtShot.push_back(shown);
      std::ifstream png(e["path"].get<std::string>(), std::ios::binary);
      char signature[8] = {};
      png.read(signature, sizeof signature);
      EXPECT_EQ(std::string(signature + 1, 3), "PNG") << e["path"];
    }
  }
  EXPECT_EQ(shownAtShot, (std::vector<std::string>{name("100m ", PLAIN), name("0m ", DOUBLE), name("0m ", TRIPLE)}));
  for (const char* file : {"banner_plain.png", "banner_double.png", "banner_triple.png"})
    EXPECT_TRUE(std::filesystem::exists(out.path() / file)) << file;
}

}  // namespace
