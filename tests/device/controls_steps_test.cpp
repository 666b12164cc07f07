// controls_steps_test.cpp - the runner's input steps (`command`, `select`,
// `doubleTap`, `enter`, `foreground`) played on a small native program
// standing in for the tool: what each step checks, and that its input
// reaches the program through its message queue.
#include <gtest/gtest.h>

#include <ce_only.h>

#include "controls/controls.h"
#include "controls_support.h"
#include "device_fixture.h"
#include "run/run.h"
#include "steps/steps.h"
#include "main_window.h"

using controlstest::Command;
using controlstest::commands;
using testsupport::DeviceFixture;

namespace {

// Plays the runner's input steps against a native program with a main window, a list box and a
// menu bar. play() builds the program, schedules the steps as world actions and pumps messages
// until its time is up; the tests then compare the recorded commands, the keys seen by the list
// and the "ignored" events. Value checking is tested apart from this, without running a program.
const char* const MENU_SCRIPT = R"rc(
102 MENU
BEGIN
    MENUITEM "  Vontra  ", 40004
    POPUP "  メニュー  "
    BEGIN
        MENUITEM "開く", 40007
        MENUITEM "ヴォントラSearchを起動する", 40009, GRAYED
    END
END
102 RCDATA
BEGIN
    102, 2,
    I_IMAGENONE, 40004, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, 0, 0, NOMENU,
    I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 0, 0, 1,
END
)rc";

std::vector<UINT> g_keys;  // WM_KEYDOWN / WM_KEYUP of VK_RETURN at the list
// The list box's own procedure, saved when play() puts keyLogProc in its place. There is one slot,
// so only one list can be logged at a time.
WNDPROC g_listProc = nullptr;

// Notes the Enter keys and passes every message on unchanged, so the list behaves as if it were
// not watched.
LRESULT CALLBACK keyLogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if ((m == WM_KEYDOWN || m == WM_KEYUP) && w == VK_RETURN) g_keys.push_back(m);
  return CallWindowProcW(g_listProc, h, m, w, l);
}

class InputStepsTest : public DeviceFixture {
 protected:
  InputStepsTest() : run(scenario, options) {}

  // Plays the steps (name, value, at ms) on a program with a main window,
  // a three-row list and a menu bar, for 3 s of device time.
  void play(const std::vector<std::tuple<std::string, sim::Json, uint64_t>>& steps) {
    static const dev::ResourceTable* table = dev::loadResourceScript(MENU_SCRIPT, ".");
    g_keys.clear();
    runNative([&] {
      controlstest::giveResources(table);
      // Steps act on the program with this process id, so it must be set before the first of them
      // runs.
      run.startedPid = dev::device().currentProcess().pid;
      main = controlstest::makeMainWindow();
      list = CreateWindowExW(0, u"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 5, 45, 230, 100,
                             main, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
      g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongW(list, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(keyLogProc)));
      for (const char16_t* row : {u"a", u"b", u"c"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
      SHMENUBARINFO info{};
      info.cbSize = sizeof(info);
      info.hwndParent = main;
      info.nToolBarId = 102;
      info.hInstRes = dev::device().currentProcess().instance;
      SHCreateMenuBar(&info);
      for (const auto& [name, value, at] : steps) {
        // The step is shared with the scheduled action, which runs in pumpFor after this loop has
        // moved on; a reference to a local would dangle by then.
        auto step = std::make_shared<sim::Step>();
        step->name = name;
        step->value = value;
        step->kind = sim::findStepKind(name);
        EXPECT_NE(step->kind, nullptr) << name;
        // The expectation above only records the failure, so the step is dropped here before its
        // null kind could be used.
        if (!step->kind) continue;
        controlstest::atWorld(at, [this, step] { step->kind->execute(*step, run); });
      }
      // A step has to be due before these 3000 ms are over to be played while the program takes
      // messages.
      controlstest::pumpFor(main, 3000);
      return 0;
    });
  }
  std::vector<std::string> ignoredReasons() {
    std::vector<std::string> out;
    for (const dev::Json& e : eventsNamed("ignored")) out.push_back(e["reason"]);
    return out;
  }

  // Members are built in the order of declaration and run is constructed from these two, so they
  // must stay above it.
  sim::Scenario scenario;
  sim::RunOptions options;
  sim::Run run;
  HWND main = nullptr;
  HWND list = nullptr;
};

TEST_F(InputStepsTest, ValuesAreChecked) {
  struct Case {
    const char* step;
    sim::Json value;
    bool ok;
  };
  // Rows count from 0, so select takes 0 while command refuses it. enter takes true, meaning no
  // tap, or the row to tap first; false is refused.
  const Case cases[] = {
      {"command", 40008, true},      {"command", 0, false},        {"command", "40008", false},
      {"select", 0, true},           {"select", -1, false},        {"select", 1.5, false},
      {"doubleTap", 3, true},        {"doubleTap", true, false},   {"enter", true, true},
      {"enter", 2, true},            {"enter", false, false},      {"enter", "x", false},
      {"foreground", "tool", true},  {"foreground", "host", true}, {"foreground", "other", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + c.value.dump());
    const sim::StepKind* kind = sim::findStepKind(c.step);
    ASSERT_NE(kind, nullptr);
    sim::JsonPlaces places;
    sim::Checker checker("s.json", places);
    kind->check(c.value, "timeline[0]." + std::string(c.step), checker);
    EXPECT_EQ(checker.ok(), c.ok);
  }
}

TEST_F(InputStepsTest, TapsAndCommandsArriveThroughTheQueue) {
  // The list has rows 0 to 2, so selecting 7 is refused, and 40009 is greyed in the script. The
  // other four steps go through.
  play({{"select", 1, 100}, {"doubleTap", 2, 200}, {"command", 40007, 300}, {"command", 40004, 400},
        {"command", 40009, 500}, {"select", 7, 600}});
  LPARAM l = reinterpret_cast<LPARAM>(list);
  // Only the first tap brings LBN_SETFOCUS, as the list keeps the focus afterwards. The double tap
  // on row 2 first moves the selection from row 1, then reports LBN_DBLCLK. Notifications carry
  // the list's handle in lParam, menu commands carry 0.
  EXPECT_EQ(commands(), (std::vector<Command>{{1000, LBN_SETFOCUS, l},
                                              {1000, LBN_SELCHANGE, l},
                                              {1000, LBN_SELCHANGE, l},
                                              {1000, LBN_DBLCLK, l},
                                              {40007, 0, 0},
                                              {40004, 0, 0}}));
  EXPECT_EQ(ignoredReasons(), (std::vector<std::string>{"the item is greyed", "the list has no such row"}));
  // The two refused steps are logged as input as well.
  EXPECT_EQ(eventsNamed("input").size(), 6u);
}

TEST_F(InputStepsTest, EnterGoesToTheFocusedListAfterAnOptionalTap) {
  play({{"enter", true, 100}, {"enter", 1, 200}});
  // The first Enter finds no focus and goes to the main window; the tap
  // gives the list the focus, so the second reaches it.
  EXPECT_EQ(g_keys, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  // The tap on row 1 is the last thing to send a command, so the Enter after it sends none.
  EXPECT_EQ(commands().back().code, LBN_SELCHANGE);
}

TEST_F(InputStepsTest, ForegroundSwitchesBetweenTheToolAndTheHost) {
  // The program made by play() has no host window, so the switch is refused.
  play({{"foreground", "host", 100}});
  EXPECT_EQ(ignoredReasons(), (std::vector<std::string>{"the program is not running"}));

  makeDevice();
  HWND hostWindow = nullptr;
  HWND foregroundAfterHost = nullptr, foregroundAfterTool = nullptr;
  runNative([&] {
    // play() left the id of its own, finished program here.
    run.startedPid = dev::device().currentProcess().pid;
    HWND tool = controlstest::makeMainWindow();
    // Created after the tool's window and therefore in front, so the switch to the tool at 100 ms
    // is a real change.
    hostWindow = testsupport::makeMainWindow(
        {.className = u"Afx_VTD_MAINWND_", .title = u"host", .x = 0, .y = 0, .width = 240, .height = 320});
    EXPECT_EQ(dev::device().foreground, hostWindow);
    auto toTool = std::make_shared<sim::Step>(sim::Step{0, sim::findStepKind("foreground"), "foreground", "tool", ""});
    auto toHost = std::make_shared<sim::Step>(sim::Step{0, sim::findStepKind("foreground"), "foreground", "host", ""});
    controlstest::atWorld(100, [&, toTool] {
      toTool->kind->execute(*toTool, run);
      // Read inside the action, because the step at 200 ms changes the foreground again before the
      // pump returns.
      foregroundAfterTool = dev::device().foreground;
    });
    controlstest::atWorld(200, [&, toHost] {
      toHost->kind->execute(*toHost, run);
      foregroundAfterHost = dev::device().foreground;
    });
    controlstest::pumpFor(tool, 300);
    EXPECT_EQ(foregroundAfterTool, tool);
    return 0;
  });
  EXPECT_EQ(foregroundAfterHost, hostWindow);
}

}  // namespace
