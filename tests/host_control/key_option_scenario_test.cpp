// key_option_scenario_test.cpp - the key option in whole runs of the tool
// with the stand-in host: the direction pad working the host's zoom bar and
// commands, and the failure boxes that open inside a tick: installing that
// keeps failing neither stacks boxes nor leaks device contexts, and a key
// pressed while a removal box is open leaves the suspended tick its own
// device context.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gdi/screen.h"
#include "programs/host/host.h"
#include "scenario_support.h"

using namespace hctest;

namespace {

// The zoom bar clear of the tool's labels, knob's top at row 150.
const Json ZOOM_BAR = {{"rect", {210, 100, 230, 280}}, {"knobRow", 150}};

struct Tap {
  uint64_t ms;
  std::string cls;
  int64_t lparam;
  bool operator==(const Tap& o) const { return ms == o.ms && cls == o.cls && lparam == o.lparam; }
};
std::ostream& operator<<(std::ostream& out, const Tap& t) { return out << t.ms << " " << t.cls << " " << t.lparam; }

std::vector<Tap> taps(const sim::RunResult& r) {
  std::vector<Tap> out;
  for (const Json& e : named(r, "post"))
    if (e["message"] == "WM_LBUTTONDOWN") out.push_back({ms(e), e["class"], e["lparam"]});
  return out;
}

}  // namespace

TEST(KeyOptionScenario, ThePadStepsTheHostsKnobAndSendsItsCommands) {
  Json timeline = {{{"at", 2}, {"key", "up"}},    {{"at", 3}, {"key", "up"}},   {{"at", 4}, {"key", "down"}},
                   {{"at", 5}, {"key", "left"}},  {{"at", 6}, {"key", "right"}}, {{"at", 7}, {"key", "enter"}}};
  std::vector<WPARAM> commands;
  std::vector<POINT> statusTaps;
  Probes probes = {{7.5, [&] {
                      commands = host::hostState().commands;
                      statusTaps = host::hostState().statusTaps;
                    }}};
  sim::RunResult r = play(hostScenario(timeline, 9, {{"zoomBar", ZOOM_BAR}}), probes);
  ASSERT_EQ(r.status, 0) << r.problem;
  ASSERT_FALSE(named(r, "hook").empty());
  EXPECT_EQ(named(r, "hook")[0]["installed"], true);
  // The host moves its knob to each tap, so each step starts from the last.
  EXPECT_EQ(taps(r), (std::vector<Tap>{{2000, "vtd3zoom", MAKELPARAM(220, 40)},
                                       {3000, "vtd3zoom", MAKELPARAM(220, 30)},
                                       {4000, "vtd3zoom", MAKELPARAM(220, 40)},
                                       {5000, "vtd3status", 0x00050005}}));
  EXPECT_EQ(commands, (std::vector<WPARAM>{32820, 32791}));
  ASSERT_EQ(statusTaps.size(), 1u);
  EXPECT_EQ(statusTaps[0].x, 5);
  EXPECT_EQ(named(r, "sound").size(), 2u);
  // Enter passes through to the host, both halves.
  int enterPassed = 0;
  for (const Json& e : named(r, "key"))
    if (e["vk"] == VK_RETURN && e["passed"] == true && e["class"] == "Afx_VTD_MAINWND_") ++enterPassed;
  EXPECT_EQ(enterPassed, 2);
}

TEST(KeyOptionScenario, InstallingThatKeepsFailingNeitherStacksBoxesNorLeaksDeviceContexts) {
  constexpr double BOX_SECONDS = 5;
  Json answers = Json::array();
  for (int i = 0; i < 10; ++i)
    answers.push_back({{"match", "キーオプション有効に失敗しました"}, {"answer", "ok"}, {"after", BOX_SECONDS}});
  Json timeline = {{{"at", 0}, {"fault", {{"call", "SetWindowsHookExW"}, {"from", 1}}}},
                   {{"at", 20.5}, {"fault", {{"call", "SetWindowsHookExW"}, {"off", true}}}}};
  // Each box brings the tool to the front; the user keeps switching back to
  // the host, also while a box is open, so every tick could read the host.
  for (int second = 1; second < 30; ++second) timeline.push_back({{"at", second}, {"foreground", "host"}});
  // Device contexts open, sampled every 100 ms while the tool waits.
  std::vector<std::pair<uint64_t, size_t>> open;
  Probes probes;
  for (int i = 1; i < 300; ++i)
    probes.push_back({i * 0.1, [&open] { open.push_back({dev::device().now(), dev::openDCs()}); }});
  sim::RunResult r = play(hostScenario(timeline, 30, Json::object(), answers), probes);
  ASSERT_EQ(r.status, 0) << r.problem;
  EXPECT_EQ(r.programExitCode, 0);

  std::vector<Json> boxes;
  for (const Json& b : named(r, "box"))
    if (b["text"] == "キーオプション有効に失敗しました") boxes.push_back(b);
  // One box at a time, each opening only after the last was answered; a tick
  // starting while a box is open does nothing.
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_LE(boxes.size(), 4u);
  for (size_t i = 1; i < boxes.size(); ++i) EXPECT_GE(ms(boxes[i]), ms(boxes[i - 1]) + 5000) << i;
  // The run went on: once installing works again the hook goes in.
  auto hooks = named(r, "hook");
  ASSERT_FALSE(hooks.empty());
  EXPECT_EQ(hooks[0]["installed"], true);
  EXPECT_GT(ms(hooks[0]), 20500u);
  // At most the suspended tick's context is open, and none once it is over.
  size_t most = 0;
  for (const auto& [t, n] : open) {
    most = std::max(most, n);
    if (t > ms(hooks[0]) + 500) {
      EXPECT_EQ(n, 0u) << t;
    }
  }
  EXPECT_EQ(most, 1u);
}

TEST(KeyOptionScenario, AKeyDuringTheRemovalBoxLeavesTheSuspendedTickItsDeviceContext) {
  // The tick at 5.988 s finds the bottom bar gone, fails to remove the hook
  // and waits in the box until 8.988 s; Up at 7 s runs the knob scan inside
  // the box. The tick then goes on with the track log stage, whose indicator
  // probe must read through the tick's own device context.
  Json timeline = {{{"at", 1.2}, {"foreground", "tool"}},
                   {{"at", 1.5}, {"command", 40011}},
                   {{"at", 4}, {"foreground", "host"}},
                   {{"at", 5.5}, {"fault", {{"call", "UnhookWindowsHookEx"}, {"calls", {1}}}}},
                   {{"at", 5.5}, {"host", {{"bottomBar", false}}}},
                   {{"at", 7}, {"key", "up"}}};
  Json answers = {{{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", 0.5}},
                  {{"match", "フック解除失敗"}, {"answer", "ok"}, {"after", 3}}};
  struct Read {
    uint64_t ms;
    HDC dc;
    int x, y;
  };
  std::vector<Read> reads;
  Probes probes = {{0.5, [&reads] {
                      dev::setGetPixelObserver(
                          [&reads](HDC dc, int x, int y) { reads.push_back({dev::device().now(), dc, x, y}); });
                    }}};
  sim::RunResult r = play(hostScenario(timeline, 11, {{"zoomBar", ZOOM_BAR}, {"indicator", true}}, answers), probes);
  ASSERT_EQ(r.status, 0) << r.problem;
  std::vector<uint64_t> boxTimes;
  for (const Json& b : named(r, "box"))
    if (b["text"] == "エラー：フック解除失敗") boxTimes.push_back(ms(b));
  ASSERT_EQ(boxTimes, (std::vector<uint64_t>{5988}));
  ASSERT_EQ(taps(r).size(), 1u);  // the key reached the hook inside the box

  HDC tickDC = nullptr, knobDC = nullptr;
  bool indicatorRead = false;
  for (const Read& read : reads) {
    if (read.ms == 5988 && !tickDC) tickDC = read.dc;
    if (read.ms == 7000 && read.x == 220) knobDC = read.dc;
    if (read.ms == 8988 && read.x == 220 && read.y == 31) {
      indicatorRead = true;
      EXPECT_EQ(read.dc, tickDC);
    }
  }
  ASSERT_NE(tickDC, nullptr);
  ASSERT_NE(knobDC, nullptr);
  EXPECT_NE(knobDC, tickDC);
  EXPECT_TRUE(indicatorRead);
}
