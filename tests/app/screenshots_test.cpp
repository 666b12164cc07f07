// screenshots_test.cpp - the tool's window at both screen sizes, as PNG
// files under app-screenshots/ in the test's working folder: the point
// list with rows loaded at start (Japanese names), the three labels and
// the two-button menu bar. The files are for looking at; the test checks
// that they were written and that the list holds the loaded rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_support.h"

namespace {

using apptest::Json;

class Screenshots : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Screenshots, ShowTheListLabelsAndMenuBar) {
  auto [width, height] = GetParam();
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::filesystem::path out = std::filesystem::current_path() / "app-screenshots" / size;
  Json scenario = apptest::toolScenario(
      {{"screen", {{"width", width}, {"height", height}}},
       {"storageCard", "Storage Card"},
       {"registry",
        {{{"key", "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD"}, {"name", "MNAMV8"},
          {"string", "\\Storage Card\\Maps\\main.dat"}}}},
       {"files",
        {{{"path", "\\Storage Card\\Maps\\地点.rcm"},
          {"points",
           {{{"name", "東京タワー"}, {"lon", 503068860}, {"lat", 128482120}},
            {{"name", "オービス!!"}, {"lon", 503100000}, {"lat", 128500000}},
            {{"name", "Station"}, {"lon", 502000000}, {"lat", 128000000}}}}}}}});
  scenario["answers"] = Json::array({{{"dialog", "open"}, {"pick", "\\Storage Card\\Maps\\地点.rcm"}, {"after", 1}}});
  scenario["timeline"] = Json::array({{{"at", 2}, {"screenshot", "window.png"}}});
  sim::RunResult run = apptest::play(scenario, out.string());
  ASSERT_EQ(run.status, 0) << run.problem;
  EXPECT_EQ(run.programExitCode, 0);
  std::vector<Json> shots = apptest::named(run.events, "screenshot");
  ASSERT_EQ(shots.size(), 1u);
  std::filesystem::path file = out / "window.png";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
  std::vector<Json> lists = apptest::named(run.events, "list");
  ASSERT_FALSE(lists.empty()) << "the points were loaded into the list";
  EXPECT_EQ(lists.back()["rows"].size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, Screenshots, testing::Values(std::make_pair(240, 320), std::make_pair(480, 640)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& i) {
                           return "Screen" + std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

}  // namespace
