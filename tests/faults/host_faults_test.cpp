// host_faults_test.cpp - the host misbehaving under the running tool: a
// host that never closes when the tool hands it a point, a host whose
// windows vanish in the middle of a tick, its registry key deleted while
// the tool runs, and read-outs that change between the longitude and the
// latitude read (or inside the longitude read). The tool goes on ticking,
// keeps its track log whole and exits normally.
#include <gtest/gtest.h>

#include <algorithm>

#include "fault_support.h"
#include "run/host_setup.h"
#include "kernel/registry.h"
#include "programs/host/host.h"

using namespace faulttest;

namespace {

constexpr const char* POSITION = "503068860,128482120";  // 139°44′28.86 / 35°41′22.12
constexpr const char16_t* HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";

std::vector<std::pair<double, std::string>> coordLabels(const Played& p) {
  std::vector<std::pair<double, std::string>> out;
  for (const Json& e : p.named("label"))
    if (e["control"] == "coord") out.push_back({e["t"].get<double>(), e["text"].get<std::string>()});
  return out;
}

bool hasLabelAfter(const Played& p, double t, const std::string& text) {
  for (const auto& [at, label] : coordLabels(p))
    if (at > t && label == text) return true;
  return false;
}

Json pointsFile() {
  return {{"path", "\\My Documents\\pts.rcm"},
          {"points", {{{"name", "東京駅"}, {"lon", 503999999}, {"lat", 128000000}}}}};
}

// The pixel hook of one tick: fires fn once, on the first read at (x, y)
// from device time `from` on.
PixelHook onceAt(int x, int y, double from, std::function<void()> fn, bool* fired) {
  return [=](HDC, int px, int py) {
    if (*fired || px != x || py != y || dev::device().now() < from * 1000) return;
    *fired = true;
    fn();
  };
}

}  // namespace

// The user hands a point to a host that never ends: the tool waits its ten
// seconds, leaves the host alone (no second copy, no destination written),
// and then goes on with its ticks and the track log.
TEST(HostFaults, HostThatNeverClosesLeavesTheToolRunning) {
  Json timeline = trackLogOn(1.2);
  for (Json step : Json::array({{{"at", 3}, {"foreground", "tool"}},
                                {{"at", 3.5}, {"command", 40007}},
                                {{"at", 6}, {"enter", 0}},
                                {{"at", 8}, {"foreground", "host"}},
                                {{"at", 30}, {"state", true}}}))
    timeline.push_back(step);
  Json answers = {logNoticeAnswer(),
                  {{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 0.5}},
                  {{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}}};
  Json device = {{"files", faultScenario({}, 1)["device"]["files"]}};
  device["files"].push_back(pointsFile());
  testsupport::TempDir out;
  Played played = play(faultScenario(timeline, 32, {{"closeDelay", nullptr}}, answers, device), out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);

  EXPECT_TRUE(played.named("registry").empty());
  EXPECT_TRUE(played.named("process").empty());
  int posts = 0;
  for (const Json& e : played.named("post")) posts += e["message"] == "WM_DESTROY";
  EXPECT_EQ(posts, 1);
  // Ticks read the host again once the wait is over (the box closed at 7 s,
  // the wait ends ten seconds later).
  EXPECT_TRUE(hasLabelAfter(played, 16.9, POSITION));
  std::vector<Json> files = played.named("file");
  ASSERT_FALSE(files.empty());
  std::vector<std::string> lines = checkTrackLog(played, files.front()["path"]);
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const Json& f) { return f["t"].get<double>() > 16.9; }));
  EXPECT_EQ(played.named("state").at(0)["trackLogEnabled"], 1);
}

namespace {

struct VanishCase {
  const char* name;
  int x, y;  // the pixel read on which the host ends
};

class HostVanishTest : public ::testing::TestWithParam<VanishCase> {};

}  // namespace

// The host ends in the middle of a tick, on one of the tick's pixel reads;
// its screen stays on the framebuffer until something repaints. The tool
// finishes the tick, fails the following ones (its own window comes in
// front, so the keyboard hook goes), and reads the position again once the
// host runs again, showing another position.
TEST_P(HostVanishTest, ToolReadsAgainWhenTheHostIsBack) {
  const VanishCase& c = GetParam();
  Json timeline = trackLogOn(1.2);
  timeline.push_back({{"at", 9}, {"host", {{"running", true}, {"position", {{"lon", 503110000}, {"lat", 128400000}}}}}});
  testsupport::TempDir out;
  bool fired = false;
  Played played = play(faultScenario(timeline, 14, Json::object(), Json::array({logNoticeAnswer()})), out, {},
                       onceAt(c.x, c.y, 5, [] { sim::endHostProgram(); }, &fired));
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_TRUE(fired);
  EXPECT_EQ(played.result.programExitCode, 0);
  EXPECT_TRUE(hasLabelAfter(played, 9, "503110000,128400000"));
  std::vector<std::string> hooks;
  for (const Json& h : played.named("hook")) hooks.push_back(h["installed"].get<bool>() ? "on" : "off");
  // On, off while the tool is in front for the log command, on again, off
  // once the host is gone, on when it is back, off at the exit.
  EXPECT_EQ(hooks, (std::vector<std::string>{"on", "off", "on", "off", "on", "off"}));
  std::vector<Json> files = played.named("file");
  ASSERT_FALSE(files.empty());
  checkTrackLog(played, files.front()["path"]);
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const Json& f) { return f["t"].get<double>() > 9.5; }));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, HostVanishTest,
    ::testing::Values(VanishCase{"LongitudeRead", 35, 30}, VanishCase{"LatitudeRead", 38, 42},
                      VanishCase{"BottomBarProbe", 20, 294}, VanishCase{"IndicatorProbe", 220, 31}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's registry key goes while the tool runs with the world datum on:
// from then on the position is taken as read (the datum flag cannot be
// read), and a point handed to the host starts it without destination
// values.
TEST(HostFaults, RegistryKeyDeletedWhileRunning) {
  Json timeline = {{{"at", 3}, {"foreground", "tool"}},
                   {{"at", 3.5}, {"command", 40007}},
                   {{"at", 8}, {"enter", 0}}};
  Json answers = {{{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 0.5}},
                  {{"match", "東京駅"}, {"answer", "yes"}, {"after", 1}}};
  Json device = faultScenario({}, 1)["device"];
  device["files"].push_back(pointsFile());
  device["registry"].push_back(
      {{"key", "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD"}, {"name", "LATWORLD"}, {"dword", 1}});
  testsupport::TempDir out;
  Actions actions = {{2.5, [] { dev::registryDeleteKey(HKEY_CURRENT_USER, HOST_KEY); }}};
  Played played = play(faultScenario(timeline, 16, Json::object(), answers, device), out, actions);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);

  std::vector<std::pair<double, std::string>> labels = coordLabels(played);
  // 139°44′28.86 / 35°41′22.12 in the world datum is 503080407 / 128470508
  // in the Tokyo datum.
  const std::string CONVERTED = "503080407,128470508";
  bool converted = false, raw = false;
  for (const auto& [t, text] : labels) {
    if (t < 2.5 && text == CONVERTED) converted = true;
    if (t > 2.5) {
      EXPECT_NE(text, CONVERTED) << t;
      if (text == POSITION) raw = true;
    }
  }
  EXPECT_TRUE(converted);
  EXPECT_TRUE(raw);
  EXPECT_TRUE(played.named("registry").empty());
  std::vector<Json> starts = played.named("process");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["ok"], true);
  EXPECT_EQ(starts[0]["commandLine"], "\"\\My Documents\\pts.rcm\" /M_LON=503999999 /M_LAT=128000000 /M_ANGLE=0");
}

namespace {

struct ChangeCase {
  const char* name;
  int x, y;           // the pixel read on which the host shows the new position
  const char* label;  // what the tick of the change shows
};

class ReadoutChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// 139°45′10.00 / 35°40′00.00.
constexpr LONG NEW_LON = 503110000;
constexpr LONG NEW_LAT = 128400000;

}  // namespace

// The read-outs change while the tick reads them: the tick takes what it
// read (parts of both positions) and the next tick reads the new position.
TEST_P(ReadoutChangeTest, NextTickReadsTheNewPosition) {
  const ChangeCase& c = GetParam();
  testsupport::TempDir out;
  bool fired = false;
  double firedAt = 0;
  Played played = play(faultScenario(Json::array(), 8), out, {},
                       onceAt(c.x, c.y, 4, [&] {
                         firedAt = dev::device().now() / 1000.0;
                         host::setHostPosition(NEW_LON, NEW_LAT);
                       }, &fired));
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  ASSERT_TRUE(fired);
  std::vector<std::pair<double, std::string>> labels = coordLabels(played);
  std::vector<std::string> from;
  for (const auto& [t, text] : labels)
    if (t >= firedAt) from.push_back(text);
  ASSERT_GE(from.size(), 2u);
  EXPECT_EQ(from[0], c.label);
  EXPECT_EQ(from[1], "503110000,128400000");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ReadoutChangeTest,
    ::testing::Values(
        // Old longitude, new latitude.
        ChangeCase{"BetweenTheReads", 38, 42, "503068860,128400000"},
        // 139°44′ of the old read-out, then 10.00 of the new one.
        ChangeCase{"InsideTheLongitudeRead", 74, 30, "503050000,128400000"}),
    [](const auto& info) { return std::string(info.param.name); });
