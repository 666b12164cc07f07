// second_start_test.cpp - starting the tool again while a copy runs: the
// second copy brings the running copy's top window with the caption
// forward (its main window, or its initial file dialog while that is open)
// and exits 0 having created nothing, leaving the first copy's AppState as
// it was.
#include <gtest/gtest.h>

#include <cstring>

#include "app/app_state.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "tool_support.h"
#include "user/modal.h"

namespace {

using apptest::Json;

class SecondStart : public apptest::ToolFixture {
 protected:
  struct Outcome {
    int code = -1;
    bool stateKept = false;
    size_t windowsBefore = 0, windowsAfter = 0;
    HWND foreground = nullptr;
    std::u16string foregroundTitle;
  };

  size_t liveWindows() {
    size_t n = 0;
    for (auto& [v, w] : d().windows) n += w->destroyed ? 0 : 1;
    return n;
  }

  // Puts another program (the browser) in front at `front`, starts the
  // tool again at `second` and records what that start did.
  void startAgainAt(double front, double second, Outcome& out) {
    at(front, [] {
      dev::writeDeviceFile(u"\\Windows\\iexplore.exe", "MZ");
      dev::runProgram(u"\\Windows\\iexplore.exe");
    });
    at(second, [this, &out] {
      AppStateRecord before = AppState;
      out.windowsBefore = liveWindows();
      out.code = dev::runProgram(apptest::TOOL_PATH_U);
      out.stateKept = std::memcmp(&before, &AppState, sizeof(AppState)) == 0;
      out.windowsAfter = liveWindows();
      out.foreground = d().foreground;
      if (dev::Window* w = d().window(d().foreground)) out.foregroundTitle = w->title;
    });
  }
};

TEST_F(SecondStart, BringsTheRunningMainWindowForwardAndExitsZero) {
  installTool();
  Outcome out;
  HWND firstMain = nullptr;
  startAgainAt(1.5, 2, out);
  at(1.9, [&] {
    firstMain = AppState.mainWindow;
    EXPECT_NE(d().foreground, firstMain) << "another program is in front before the second start";
  });
  exitAt(3);
  ASSERT_EQ(runTool(), 0);
  EXPECT_EQ(out.code, 0);
  EXPECT_TRUE(out.stateKept);
  EXPECT_EQ(out.windowsAfter, out.windowsBefore) << "the second copy created no window";
  EXPECT_EQ(out.foreground, firstMain);
  // Both copies ended with 0; the first one only at its own exit.
  std::vector<Json> exits = eventsNamed("processExit");
  ASSERT_GE(exits.size(), 2u);
  EXPECT_EQ(exits[0]["process"], "vtalarm");
  EXPECT_EQ(exits[0]["code"], 0);
  EXPECT_EQ(exits[0]["t"], 2.0);
  EXPECT_EQ(exits.back()["process"], "vtalarm");
  EXPECT_EQ(exits.back()["code"], 0);
}

// While the first copy's initial file dialog is open, the window with the
// caption as title is that dialog; it comes forward, and the first copy
// goes on from its dialog as if nothing happened.
TEST_F(SecondStart, WhileTheInitialDialogIsOpenBringsTheDialogForward) {
  installTool();
  dev::Answer cancelLater;
  cancelLater.dialog = "open";
  cancelLater.cancel = true;
  cancelLater.afterMs = 3000;
  dev::addAnswer(cancelLater);
  Outcome out;
  startAgainAt(0.5, 1, out);
  at(0.9, [&] {
    dev::Window* front = d().window(d().foreground);
    ASSERT_NE(front, nullptr);
    EXPECT_NE(dev::utf8(front->title), "ヴォントラAlarm") << "another program is in front before the second start";
  });
  exitAt(4);
  ASSERT_EQ(runTool(), 0);
  ASSERT_EQ(eventsNamed("dialog").size(), 1u) << "the first copy asked once, the second not at all";
  EXPECT_EQ(out.code, 0);
  EXPECT_TRUE(out.stateKept);
  EXPECT_EQ(out.windowsAfter, out.windowsBefore);
  EXPECT_EQ(dev::utf8(out.foregroundTitle), "ヴォントラAlarm");
  EXPECT_NE(out.foreground, nullptr);
  dev::Window* dialog = d().windows.count(dev::handleValue(out.foreground))
                            ? d().windows[dev::handleValue(out.foreground)].get()
                            : nullptr;
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->className, u"VTALM") << "the dialog, not the main window behind it";
  EXPECT_NE(dialog->owner, nullptr);
}

// A copy started after the first has ended starts in full: the mutex went
// with the first process.
TEST_F(SecondStart, AfterTheFirstCopyEndedStartsInFull) {
  installTool();
  exitAt(2);
  ASSERT_EQ(runTool(), 0);
  size_t dialogs = eventsNamed("dialog").size();
  exitAt(d().now() / 1000.0 + 2);
  ASSERT_EQ(runTool(), 0);
  EXPECT_EQ(eventsNamed("dialog").size(), dialogs + 1);
}

}  // namespace
