// handoff_scenario_test.cpp - the real tool in whole scenarios: a points
// file written by the runner, loaded through the start-up dialog; a double
// tap, Enter and menu command 40004 handing points to the stand-in host.
#include <gtest/gtest.h>

#include "event_match.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace {

using sim::Json;

// Plays whole scenarios through the parser and the runner and checks when each step of handing a
// point to the host takes place. handoffScenario builds the device with its points file, registry
// value and running host. handoffEvent then picks the events that matter from the run, and the
// short builders below it write the expected ones with their times in seconds. The order checked
// is question, WM_DESTROY to the old host, its exit, destination values in the registry, and the
// new start.
sim::RunResult play(const Json& scenario) {
  sim::Scenario s = sim::parseScenario(scenario.dump(), "handoff-test.json", std::filesystem::path(VTA_SOURCE_DIR));
  return sim::runScenario(s, sim::RunOptions{});
}

// closeDelay is passed as Json rather than a number so that null can be given, for a host that
// never closes.
Json handoffScenario(Json timeline, Json answers, Json closeDelay, double end) {
  Json pick = {{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 1}};
  // Each scenario needs the points file loaded, so the answer to the start-up dialog is put ahead
  // of the test's own answers.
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

// The point question, the host's WM_DESTROY, its exit, registry writes and
// program starts.
bool handoffEvent(const Json& e) {
  static const testsupport::EventFilter others =
      testsupport::pick({{"post", {{"message", "WM_DESTROY"}}}, {"processExit", {{"process", "host"}}}, "registry", "process"});
  // Other message boxes are ignored; the question is known by how its text begins.
  if (e["event"] == "box") return e["text"].get<std::string>().rfind("選択地点", 0) == 0;
  return others(e);
}

testsupport::ExpectedEvent box(double t, const char* answer) { return {t, "box", {{"answer", answer}}}; }
testsupport::ExpectedEvent destroyPosted(double t) { return {t, "post", {{"message", "WM_DESTROY"}}}; }
testsupport::ExpectedEvent hostExit(double t) { return {t, "processExit", {{"process", "host"}}}; }
testsupport::ExpectedEvent registry(double t, const char* name, int64_t value) {
  return {t, "registry", {{"name", name}, {"value", value}}};
}
testsupport::ExpectedEvent start(double t, const char* commandLine) {
  return {t, "process", {{"commandLine", commandLine}}};
}

// Texts are kept in the order they were shown, so the last element is what the control showed at
// the end.
std::vector<std::string> labels(const sim::RunResult& r, const std::string& control) {
  std::vector<std::string> out;
  for (const Json& e : r.events)
    if (e["event"] == "label" && e["control"] == control) out.push_back(e["text"]);
  return out;
}

}  // namespace

TEST(HandoffScenario, DoubleTapEnterAndStartCommand) {
  // The host comes to the front when it starts, so the tool is brought back before each later
  // action.
  Json timeline = {
      {{"at", 2}, {"foreground", "tool"}},
      {{"at", 3}, {"select", 1}},
      {{"at", 4}, {"doubleTap", 0}},
      {{"at", 10}, {"foreground", "tool"}},
      {{"at", 11}, {"enter", 1}},
      {{"at", 17}, {"foreground", "tool"}},
      {{"at", 18}, {"command", 40004}},
  };
  // Yes makes the point the destination: it goes to the registry as well as the command line. No
  // writes zeros as the destination and passes the point only in the command line.
  Json answers = {{{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}},
                  {{"match", "大阪"}, {"answer", "no"}, {"after", 1}}};
  sim::RunResult r = play(handoffScenario(timeline, answers, 1.5, 22));
  ASSERT_EQ(r.status, 0) << r.problem;
  // The first handoff in numbers: asked at 4.0, answered after 1 second, so WM_DESTROY is posted
  // at 5.0; the host exits 1.5 seconds later at 6.5, and the new start follows at 7.0. Command
  // 40004 at 18 asks nothing, writes zeros and starts with the file alone.
  EXPECT_TRUE(testsupport::matchesSequence(r.events, handoffEvent, {
      box(4.0, "yes"),
      destroyPosted(5.0),
      hostExit(6.5),
      registry(7.0, "TLATV8", 128000000),
      registry(7.0, "TLONV8", 503999999),
      start(7.0, "\"\\My Documents\\pts.rcm\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0"),
      box(11.0, "no"),
      destroyPosted(12.0),
      hostExit(13.5),
      registry(14.0, "TLATV8", 0),
      registry(14.0, "TLONV8", 0),
      start(14.0, "\"\\My Documents\\pts.rcm\" /M_LON=487080000 /M_LAT=124000000 /M_ANGLE=0"),
      registry(18.0, "TLATV8", 0),
      registry(18.0, "TLONV8", 0),
      start(18.0, "\"\\My Documents\\pts.rcm\""),
  }));
  std::vector<std::string> files = labels(r, "file");
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back(), "\\My Documents\\pts.rcm");
  std::vector<std::string> coords = labels(r, "coord");
  // The selected point and the double-tapped one were both shown, as longitude and then latitude.
  EXPECT_NE(std::find(coords.begin(), coords.end(), "487080000,124000000"), coords.end());
  EXPECT_NE(std::find(coords.begin(), coords.end(), "503999999,128000000"), coords.end());
}

// A host that never closes: after ten seconds of waiting the tool leaves it
// running and starts no second copy.
TEST(HandoffScenario, HostThatNeverClosesIsNotStartedTwice) {
  Json timeline = {{{"at", 2}, {"foreground", "tool"}}, {{"at", 3}, {"doubleTap", 0}}};
  Json answers = {{{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}}};
  // The run goes on to 20, well past the end of a ten-second wait that begins at 4.0, so a late
  // start would still be recorded.
  sim::RunResult r = play(handoffScenario(timeline, answers, nullptr, 20));
  ASSERT_EQ(r.status, 0) << r.problem;
  // The list ends with the WM_DESTROY: no exit, no registry write and no start may follow.
  EXPECT_TRUE(testsupport::matchesSequence(r.events, handoffEvent, {box(3.0, "yes"), destroyPosted(4.0)}));
}
