// modal_boxes_test.cpp - every modal box of the tool open in turn for a
// few seconds while the host is driven: the start-up file dialog, the file
// dialog of the open command, the exit question (answered No), the track
// log notice, the point question (Cancel) and the two keyboard-hook
// failure messages. Behind the first five the ticks go on reading the host
// (the user has switched back to it); the hook failure messages open
// inside a tick, and ticks that come while they are open are skipped. The
// tool ends normally and its track log is whole.
#include <gtest/gtest.h>

#include "fault_support.h"

using namespace faulttest;

namespace {

struct Opened {
  std::string what;   // "dialog" or the start of the box's text
  std::string answer;
  double at;
  double until;
};

std::vector<Opened> openedBoxes(const Played& p) {
  std::vector<Opened> out;
  for (const Json& e : p.result.events) {
    if (e["event"] != "box" && e["event"] != "dialog") continue;
    double at = e["t"].get<double>();
    std::string text = e["event"] == "dialog" ? "dialog" : e["text"].get<std::string>();
    std::string what = text.substr(0, text.find('\n'));
    out.push_back({what, e["answer"].get<std::string>(), at, at + e["after"].get<double>()});
  }
  return out;
}

int coordLabelsBetween(const Played& p, double from, double to) {
  int n = 0;
  for (const Json& e : p.named("label"))
    if (e["control"] == "coord" && e["t"].get<double>() > from && e["t"].get<double>() < to) ++n;
  return n;
}

// Opens a box with the tool in front at `at` (steps), the host back in
// front half a second later.
void openFromTool(Json& timeline, double at, const Json& step) {
  timeline.push_back({{"at", at}, {"foreground", "tool"}});
  Json s = step;
  s["at"] = at + 0.2;
  timeline.push_back(s);
  timeline.push_back({{"at", at + 0.7}, {"foreground", "host"}});
}

}  // namespace

TEST(ModalBoxes, TicksGoOnBehindEveryBox) {
  Json timeline = {{{"at", 0.5},
                    {"drive",
                     {{"from", {{"lon", 503068860}, {"lat", 128482120}}},
                      {"to", {{"lon", 503116860}, {"lat", 128530120}}},
                      {"seconds", 48}}}}};
  openFromTool(timeline, 6, {{"command", 40007}});
  openFromTool(timeline, 12, {{"command", 40008}});
  openFromTool(timeline, 18, {{"command", 40011}});
  openFromTool(timeline, 24, {{"command", 40007}});
  timeline.push_back({{"at", 25.5}, {"foreground", "tool"}});
  timeline.push_back({{"at", 25.6}, {"enter", 0}});
  timeline.push_back({{"at", 26.1}, {"foreground", "host"}});
  // The hook goes while the tool is in front; its next installation fails.
  // The failure message brings the tool to the front; the user goes back
  // to the host after it.
  timeline.push_back({{"at", 31}, {"foreground", "tool"}});
  timeline.push_back({{"at", 31.5}, {"fault", {{"call", "SetWindowsHookExW"}, {"calls", {1}}}}});
  timeline.push_back({{"at", 32.5}, {"foreground", "host"}});
  timeline.push_back({{"at", 36.5}, {"foreground", "host"}});
  // Its removal fails once, on the first failed tick after 40 s.
  timeline.push_back({{"at", 40}, {"fault", {{"call", "UnhookWindowsHookEx"}, {"calls", {1}}}}});
  timeline.push_back({{"at", 40.5}, {"foreground", "tool"}});
  timeline.push_back({{"at", 45}, {"foreground", "host"}});
  Json answers = {{{"dialog", "open"}, {"cancel", true}, {"after", 4}},
                  {{"dialog", "open"}, {"cancel", true}, {"after", 4}},
                  {{"match", "終了しますか"}, {"answer", "no"}, {"after", 4}},
                  {{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", 4}},
                  {{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 0.5}},
                  {{"match", "選択地点"}, {"answer", "cancel"}, {"after", 4}},
                  {{"match", "キーオプション有効に失敗"}, {"answer", "ok"}, {"after", 3}},
                  {{"match", "フック解除失敗"}, {"answer", "ok"}, {"after", 3}}};
  Json device = faultScenario({}, 1)["device"];
  device["files"].push_back({{"path", "\\My Documents\\pts.rcm"},
                             {"points", {{{"name", "東京駅"}, {"lon", 503999999}, {"lat", 128000000}}}}});
  Json scenario = faultScenario(timeline, 50, Json::object(), Json::array(), device);
  scenario["answers"] = answers;
  testsupport::TempDir out;
  Played played = play(scenario, out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);

  std::vector<Opened> boxes = openedBoxes(played);
  std::vector<std::string> seen;
  for (const Opened& b : boxes) seen.push_back(b.what + " " + b.answer);
  ASSERT_EQ(seen, (std::vector<std::string>{"dialog cancel", "dialog cancel", "Ver.10.03 no",
                                            "軌跡ログ書き込みを実行します ok", "dialog \\My Documents\\pts.rcm",
                                            "選択地点を表示します cancel", "キーオプション有効に失敗しました ok",
                                            "エラー：フック解除失敗 ok", "Ver.10.03 yes"}))
      << "the boxes, in order";
  // Behind the first boxes every tick reads the host; the drive moves the
  // position, so each successful tick changes the label.
  for (int i : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(seen[i]);
    EXPECT_GE(coordLabelsBetween(played, boxes[i].at + 1.0, boxes[i].until), 2);
  }
  // The hook failure messages open inside a tick: no tick runs while they
  // are open, and ticks read the host again after the first one closed.
  EXPECT_EQ(coordLabelsBetween(played, boxes[6].at, boxes[6].until), 0);
  EXPECT_EQ(coordLabelsBetween(played, boxes[7].at, boxes[7].until), 0);
  EXPECT_GE(coordLabelsBetween(played, boxes[6].until, boxes[6].until + 3), 2);

  std::vector<Json> files = played.named("file");
  ASSERT_FALSE(files.empty());
  EXPECT_GT(files.front()["t"].get<double>(), boxes[3].until);
  checkTrackLog(played, files.front()["path"]);
}
