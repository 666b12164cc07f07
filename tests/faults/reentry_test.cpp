// reentry_test.cpp - what a user can reach while a box or the file dialog
// is open. The shell's menu bar is a window of its own, owned by the main
// window: a message box disables only its owner, so the bar's buttons stay
// tappable and their commands reach the tool inside the box's modal loop.
// The file dialog fills the screen with its own bar, so the tool's bar
// cannot be tapped while it is open. Controls of the main window (the
// point list) take no taps while any box is open. Each path ends with no
// box left open, no modal loop left running and the tool's state whole.
#include <gtest/gtest.h>

#include "core/device.h"
#include "fault_support.h"

using namespace faulttest;

namespace {

std::vector<std::string> boxesSeen(const Played& p) {
  std::vector<std::string> out;
  for (const Json& e : p.result.events) {
    if (e["event"] == "dialog") out.push_back("dialog " + e["answer"].get<std::string>());
    if (e["event"] == "box") {
      std::string text = e["text"].get<std::string>();
      out.push_back(text.substr(0, text.find('\n')) + " " + e["answer"].get<std::string>());
    }
  }
  return out;
}

std::vector<std::string> ignored(const Played& p) {
  std::vector<std::string> out;
  for (const Json& e : p.named("ignored")) out.push_back(e.dump());
  return out;
}

}  // namespace

// The open command while the start-up dialog is open: the dialog covers the
// bar, the tap is ignored, and the one dialog closes as answered.
TEST(Reentry, OpenCommandInsideTheFirstFileDialogIsCovered) {
  Json timeline = {{{"at", 0.3}, {"foreground", "tool"}}, {{"at", 0.5}, {"command", 40007}}, {{"at", 5}, {"state", true}}};
  Json scenario = faultScenario(timeline, 6);
  scenario["answers"] = {{{"dialog", "open"}, {"cancel", true}, {"after", 2}}};
  testsupport::TempDir out;
  Played played = play(scenario, out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(boxesSeen(played), (std::vector<std::string>{"dialog cancel", "Ver.10.03 yes"}));
  std::vector<std::string> refused = ignored(played);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("covers the menu bar"), std::string::npos) << refused[0];
  EXPECT_TRUE(played.named("unanswered").empty());
}

// The track-log command while the exit question is open reaches the tool:
// its notice opens on top of the question, both close as answered, and the
// log is on afterwards; the question's No keeps the tool running.
TEST(Reentry, TrackLogCommandWhileABoxIsOpenOpensItsNoticeOnTop) {
  Json timeline = {{{"at", 2}, {"foreground", "tool"}},
                   {{"at", 2.2}, {"command", 40008}},
                   {{"at", 3}, {"command", 40011}},
                   {{"at", 9}, {"state", true}},
                   {{"at", 9.1}, {"foreground", "host"}}};
  Json answers = {{{"match", "終了しますか"}, {"answer", "no"}, {"after", 4}},
                  {{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", 1}}};
  Json scenario = faultScenario(timeline, 14, Json::object(), answers);
  testsupport::TempDir out;
  Played played = play(scenario, out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(played.result.programExitCode, 0);
  EXPECT_EQ(boxesSeen(played), (std::vector<std::string>{"dialog cancel", "Ver.10.03 no",
                                                           "軌跡ログ書き込みを実行します ok", "Ver.10.03 yes"}));
  std::vector<Json> boxes = played.named("box");
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_GT(boxes[1]["t"].get<double>(), boxes[0]["t"].get<double>());  // opened inside the question
  std::vector<Json> states = played.named("state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["trackLogEnabled"], 1);
  EXPECT_TRUE(ignored(played).empty());
  EXPECT_FALSE(played.named("file").empty()) << "the log writes once the host is back in front";
}

// While the point question is up a tap on the list is refused (its window
// is disabled), but the bar's start command reaches the tool; the question
// then closes as answered and the hand-off runs once for it.
TEST(Reentry, TapsWhileThePointQuestionIsUp) {
  Json timeline = {{{"at", 1.5}, {"foreground", "tool"}},
                   {{"at", 1.6}, {"command", 40007}},
                   {{"at", 3}, {"doubleTap", 0}},
                   {{"at", 3.5}, {"select", 0}},
                   {{"at", 4}, {"command", 40004}},
                   {{"at", 9}, {"state", true}}};
  Json answers = {{{"dialog", "open"}, {"pick", "\\My Documents\\pts.rcm"}, {"after", 0.5}},
                  {{"match", "選択地点"}, {"answer", "cancel"}, {"after", 4}}};
  Json device = faultScenario({}, 1)["device"];
  device["files"].push_back({{"path", "\\My Documents\\pts.rcm"},
                             {"points", {{{"name", "東京駅"}, {"lon", 503999999}, {"lat", 128000000}}}}});
  Json scenario = faultScenario(timeline, 12, Json::object(), answers, device);
  testsupport::TempDir out;
  Played played = play(scenario, out);
  ASSERT_EQ(played.result.status, 0) << played.result.problem;
  EXPECT_EQ(boxesSeen(played), (std::vector<std::string>{"dialog cancel", "dialog \\My Documents\\pts.rcm",
                                                           "選択地点を表示します cancel", "Ver.10.03 yes"}));
  std::vector<std::string> refused = ignored(played);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("modal box"), std::string::npos) << refused[0];
  int starts = 0;
  for (const Json& e : played.named("process"))
    if (e["application"].get<std::string>().find("VontraD") != std::string::npos) ++starts;
  EXPECT_EQ(starts, 1) << "the start command, not the cancelled question, starts the host";
  std::vector<Json> states = played.named("state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["rcmPath"], "\\My Documents\\pts.rcm");
}
