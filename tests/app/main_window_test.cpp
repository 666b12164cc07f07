// main_window_test.cpp - the main window of the real tool: its controls'
// rectangles, classes, styles and texts after creation and after the first
// size message at both screen sizes; the focus; the teardown's order; a
// main window or list that cannot be created.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "controls/controls.h"
#include "resources/resource.h"
#include "tool_support.h"

namespace {

using apptest::Json;
using apptest::rectOf;

struct Control {
  const char* name;
  HWND AppStateRecord::*field;
};
const Control CONTROLS[] = {
    {"pointList", &AppStateRecord::pointList},
    {"coordLabel", &AppStateRecord::coordLabel},
    {"fileLabel", &AppStateRecord::fileLabel},
    {"folderLabel", &AppStateRecord::folderLabel},
};

Json controlRects() {
  Json rects = Json::object();
  for (const Control& c : CONTROLS) rects[c.name] = rectOf(AppState.*c.field);
  return rects;
}

struct LayoutCase {
  const char* name;
  int width, height;
  const char* created;  // [l, t, r, b] of each control when creation ends
  const char* sized;    // after the first size message
};

const LayoutCase LAYOUTS[] = {
    {"Screen240x320", 240, 320,
     R"({"pointList": [5, 45, 235, 255], "coordLabel": [80, 45, 230, 65], "fileLabel": [5, 10, 235, 40],
         "folderLabel": [0, 252, 240, 267]})",
     R"({"pointList": [5, 45, 235, 250], "coordLabel": [80, 45, 230, 65], "fileLabel": [5, 10, 235, 40],
         "folderLabel": [0, 252, 240, 267]})"},
    // Every creation coordinate doubles; after the size message the file
    // label lies at y 10, not 20.
    {"Screen480x640", 480, 640,
     R"({"pointList": [10, 90, 470, 510], "coordLabel": [160, 90, 460, 130], "fileLabel": [10, 20, 470, 80],
         "folderLabel": [0, 504, 480, 534]})",
     R"({"pointList": [10, 90, 470, 500], "coordLabel": [160, 90, 460, 130], "fileLabel": [10, 10, 470, 70],
         "folderLabel": [0, 504, 480, 534]})"},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public apptest::ToolFixture, public testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, ControlsAtCreationAndAfterTheFirstSizeMessage) {
  const LayoutCase& c = GetParam();
  makeDevice(c.width, c.height);
  installTool();
  // Creation ends with the coordinate label's second text; the size message
  // follows when the creation handler has returned.
  Json created;
  d().eventSinks.push_back([&](const Json& e) {
    if (created.is_null() && e["event"] == "label" && e["text"] == "******,******") created = controlRects();
  });
  Json sized, classes, styles, ids, texts;
  at(1.5, [&] {
    sized = controlRects();
    for (const Control& ctl : CONTROLS) {
      dev::Window* w = d().window(AppState.*ctl.field);
      ASSERT_NE(w, nullptr) << ctl.name;
      classes[ctl.name] = dev::utf8(w->className);
      styles[ctl.name] = w->style;
      ids[ctl.name] = w->id;
      texts[ctl.name] = dev::utf8(w->title);
      EXPECT_EQ(w->parent, AppState.mainWindow) << ctl.name;
      EXPECT_EQ(w->exStyle, 0u) << ctl.name;
    }
    EXPECT_EQ(AppState.screenWidth, c.width);
    EXPECT_EQ(AppState.screenHeight, c.height);
  });
  exitAt(2);
  ASSERT_EQ(runTool(), 0);

  EXPECT_EQ(created, Json::parse(c.created));
  EXPECT_EQ(sized, Json::parse(c.sized));
  EXPECT_EQ(classes, Json::parse(R"({"pointList": "LISTBOX", "coordLabel": "STATIC", "fileLabel": "STATIC",
                                     "folderLabel": "STATIC"})"));
  EXPECT_EQ(ids, Json::parse(R"({"pointList": 1000, "coordLabel": 1032, "fileLabel": 1031, "folderLabel": 1030})"));
  EXPECT_EQ(styles["pointList"],
            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY);
  EXPECT_EQ(styles["coordLabel"], WS_CHILD | WS_VISIBLE | SS_RIGHT);
  EXPECT_EQ(styles["fileLabel"], WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(styles["folderLabel"], WS_CHILD | WS_VISIBLE | SS_RIGHT);
  EXPECT_EQ(texts["coordLabel"], "******,******");
  EXPECT_EQ(texts["fileLabel"], "-");
  EXPECT_EQ(texts["folderLabel"], "\\Program Files\\vtalarm\\");
}

INSTANTIATE_TEST_SUITE_P(MainWindow, Layout, testing::ValuesIn(LAYOUTS),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

using MainWindow = apptest::ToolFixture;

// The controls are made list first, so the coordinate label (made after it)
// lies over the list's top edge; the list is subclassed and gets the focus
// whenever the main window is activated.
TEST_F(MainWindow, ListIsMadeFirstSubclassedAndFocused) {
  installTool();
  at(1.5, [&] {
    HWND list = AppState.pointList;
    EXPECT_LT(dev::handleValue(list), dev::handleValue(AppState.coordLabel));
    EXPECT_LT(dev::handleValue(AppState.coordLabel), dev::handleValue(AppState.fileLabel));
    EXPECT_LT(dev::handleValue(AppState.fileLabel), dev::handleValue(AppState.folderLabel));
    dev::Window* w = d().window(list);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->proc, w->classProc) << "the list runs the tool's key procedure";
    EXPECT_EQ(AppState.savedListProc, w->classProc);
    dev::Process* tool = toolProcess();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->focus, list);
    EXPECT_EQ(d().foreground, AppState.mainWindow);
  });
  exitAt(2);
  ASSERT_EQ(runTool(), 0);
}

// The teardown on Yes: the list's own procedure back, the timer stopped,
// then the menu bar destroyed, and only then the quit message; the entry
// returns 0 and no tick runs after it.
namespace teardown {
WNDPROC barProc = nullptr;
Json seen;
LRESULT CALLBACK watchBar(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    dev::Device& d = dev::device();
    dev::Window* list = d.window(AppState.pointList);
    bool timer = false;
    for (const dev::Timer& t : d.timers) timer = timer || (t.window == AppState.mainWindow && t.id == 32612);
    seen = {{"listProcRestored", list && list->proc == list->classProc},
            {"timerRunning", timer},
            {"quitPosted", d.currentProcess().quitPosted},
            {"keyHook", AppState.keyHook != nullptr}};
  }
  return CallWindowProcW(barProc, h, m, w, l);
}
}  // namespace teardown

TEST_F(MainWindow, TeardownRunsItsStepsInOrderAndTheEntryReturnsZero) {
  installTool();
  teardown::seen = nullptr;
  at(1.5, [] {
    ASSERT_NE(AppState.menuBar, nullptr);
    teardown::barProc = reinterpret_cast<WNDPROC>(SetWindowLongW(AppState.menuBar, GWL_WNDPROC,
                                                                 reinterpret_cast<LONG_PTR>(teardown::watchBar)));
  });
  exitAt(2);
  size_t eventsBefore = 0;
  at(1.9, [&] { eventsBefore = d().events.size(); });
  ASSERT_EQ(runTool(), 0);
  EXPECT_EQ(teardown::seen, Json::parse(R"({"listProcRestored": true, "timerRunning": false, "quitPosted": false,
                                            "keyHook": false})"));
  // The question was asked once, answered Yes, and the program ended at once.
  std::vector<Json> boxes;
  for (size_t i = eventsBefore; i < d().events.size(); ++i)
    if (d().events[i]["event"] == "box") boxes.push_back(d().events[i]);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Ver.10.03\n\n終了しますか？");
  EXPECT_EQ(boxes[0]["caption"], "ヴォントラAlarm");
  EXPECT_EQ(boxes[0]["answer"], "yes");
}

// Closing the window (WM_CLOSE goes to the default procedure, which
// destroys it) runs the same teardown and ends the program with 0.
TEST_F(MainWindow, ClosingTheWindowEndsTheToolThroughTheTeardown) {
  installTool();
  at(2, [] { PostMessageW(AppState.mainWindow, WM_CLOSE, 0, 0); });
  EXPECT_EQ(runTool(), 0);
  EXPECT_EQ(d().now(), 2000u) << "ended at once, without a question";
  EXPECT_TRUE(eventsNamed("box").empty());
  EXPECT_TRUE(d().timers.empty());
}

// A main window that cannot be created ends the program with 0 at once:
// no dialog, no message loop left waiting with nothing to end it.
TEST_F(MainWindow, MainWindowThatCannotBeCreatedEndsTheProgram) {
  installTool();
  d().faults["CreateWindowExW"].calls = {1};
  EXPECT_EQ(runTool(), 0);
  EXPECT_TRUE(eventsNamed("dialog").empty());
  EXPECT_TRUE(d().timers.empty());
  EXPECT_EQ(d().now(), 0u) << "nothing waited";
}

// A point list that cannot be created leaves a tool without a list that
// still runs, answers its commands and exits cleanly.
TEST_F(MainWindow, ListThatCannotBeCreatedLeavesAWorkingTool) {
  installTool();
  d().faults["CreateWindowExW"].calls = {2};
  bool checked = false;
  at(1.5, [&] {
    EXPECT_EQ(AppState.pointList, nullptr);
    EXPECT_EQ(AppState.savedListProc, nullptr);
    EXPECT_NE(AppState.coordLabel, nullptr);
    EXPECT_NE(AppState.menuHandle, nullptr);
    PostMessageW(AppState.mainWindow, WM_COMMAND, IDM_ALARM_SOUND, 0);
  });
  at(1.8, [&] { checked = AppState.alarmSoundEnabled == 0; });
  exitAt(2);
  EXPECT_EQ(runTool(), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
