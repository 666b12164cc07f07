// handoff_scenario_test.cpp - the real tool in whole scenarios: a points
// file written by the runner, loaded through the start-up dialog; a double
// tap, Enter and menu command 40004 handing points to the stand-in host.
#include <gtest/gtest.h>

#include "run/run.h"
#include "scenario/scenario.h"

namespace {

using sim::Json;

sim::RunResult play(const Json& scenario) {
  sim::Scenario s = sim::parseScenario(scenario.dump(), "handoff-test.json", std::filesystem::path(VTA_SOURCE_DIR));
  return sim::runScenario(s, sim::RunOptions{});
}

Json handoffScenario(Json timeline, Json answers, Json closeDelay, double end) {
  Json pick = {{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 1}};
  answers.insert(answers.begin(), pick);
  return {
      {"device",
       {{"files",
         {{{"path", "\\My Documents\\pts.rcm"},
           {"points",
            {{{"name", "東京駅"}, {"lon", 503999999}, {"lat", 128000000}},
             {{"name", "大阪"}, {"lon", "135°18′00.00"}, {"lat", 124000000}}}}},
          {{"path", "\\Program Files\\Tessarine\\VontraD10.exe"}, {"size", 600000}}}},
        {"registry",
         {{{"key", "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD"}, {"name", "MNAMV8"},
           {"string", "\\Storage Card\\Map\\map.dat"}}}}}},
      {"host", {{"running", true}, {"closeDelay", closeDelay}}},
      {"answers", answers},
      {"timeline", timeline},
      {"end", end},
  };
}

// The point question, post, the host's exit, registry writes and starts, as "t what".
std::vector<std::string> handoffActs(const sim::RunResult& r) {
  std::vector<std::string> out;
  for (const Json& e : r.events) {
    std::string name = e["event"];
    char t[32];
    snprintf(t, sizeof t, "%.1f ", e["t"].get<double>());
    if (name == "box" && e["text"].get<std::string>().rfind("選択地点", 0) == 0) out.push_back(t + ("box " + e["answer"].get<std::string>()));
    else if (name == "post" && e["message"] == "WM_DESTROY") out.push_back(t + std::string("post WM_DESTROY"));
    else if (name == "processExit" && e["process"] == "host") out.push_back(t + std::string("host exit"));
    else if (name == "registry") out.push_back(t + e["name"].get<std::string>() + "=" + e["value"].dump());
    else if (name == "process") out.push_back(t + ("start " + e["commandLine"].get<std::string>()));
  }
  return out;
}

std::vector<std::string> labels(const sim::RunResult& r, const std::string& control) {
  std::vector<std::string> out;
  for (const Json& e : r.events)
    if (e["event"] == "label" && e["control"] == control) out.push_back(e["text"]);
  return out;
}

}  // namespace

TEST(HandoffScenario, DoubleTapEnterAndStartCommand) {
  Json timeline = {
      {{"at", 2}, {"foreground", "tool"}},
      {{"at", 3}, {"select", 1}},
      {{"at", 4}, {"doubleTap", 0}},
      {{"at", 10}, {"foreground", "tool"}},
      {{"at", 11}, {"enter", 1}},
      {{"at", 17}, {"foreground", "tool"}},
      {{"at", 18}, {"command", 40004}},
  };
  Json answers = {{{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}},
                  {{"match", "大阪"}, {"answer", "no"}, {"after", 1}}};
  sim::RunResult r = play(handoffScenario(timeline, answers, 1.5, 22));
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<std::string> expected = {
      "4.0 box yes",
      "5.0 post WM_DESTROY",
      "6.5 host exit",
      "7.0 TLATV8=128000000",
      "7.0 TLONV8=503999999",
      "7.0 start \"\\My Documents\\pts.rcm\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0",
      "11.0 box no",
      "12.0 post WM_DESTROY",
      "13.5 host exit",
      "14.0 TLATV8=0",
      "14.0 TLONV8=0",
      "14.0 start \"\\My Documents\\pts.rcm\" /M_LON=487080000 /M_LAT=124000000 /M_ANGLE=0",
      "18.0 TLATV8=0",
      "18.0 TLONV8=0",
      "18.0 start \"\\My Documents\\pts.rcm\"",
  };
  EXPECT_EQ(handoffActs(r), expected);
  std::vector<std::string> files = labels(r, "file");
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back(), "\\My Documents\\pts.rcm");
  std::vector<std::string> coords = labels(r, "coord");
  EXPECT_NE(std::find(coords.begin(), coords.end(), "487080000,124000000"), coords.end());
  EXPECT_NE(std::find(coords.begin(), coords.end(), "503999999,128000000"), coords.end());
}

// A host that never closes: after ten seconds of waiting the tool leaves it
// running and starts no second copy.
TEST(HandoffScenario, HostThatNeverClosesIsNotStartedTwice) {
  Json timeline = {{{"at", 2}, {"foreground", "tool"}}, {{"at", 3}, {"doubleTap", 0}}};
  Json answers = {{{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}}};
  sim::RunResult r = play(handoffScenario(timeline, answers, nullptr, 20));
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<std::string> expected = {"3.0 box yes", "4.0 post WM_DESTROY"};
  EXPECT_EQ(handoffActs(r), expected);
}
