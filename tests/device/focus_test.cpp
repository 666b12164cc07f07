// focus_test.cpp - the keyboard focus follows activation: a window losing
// activation to another program's window loses its thread's focus
// (WM_KILLFOCUS, and a list box tells its parent LBN_KILLFOCUS); a box of
// the same program takes the focus and gives it back when it closes; a
// window taking activation gets the focus from the default handling of
// WM_ACTIVATE unless its procedure gives it elsewhere; and SetFocus on a
// control of an inactive top-level window activates that window first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls_support.h"
#include "device_fixture.h"
#include "kernel/storage.h"
#include "programs/companions.h"

namespace {

using testsupport::DeviceFixture;

std::vector<std::string>& log() {
  static std::vector<std::string> l;
  return l;
}
HWND g_list = nullptr;     // the list the activation handler focuses, or none
HWND g_theList = nullptr;  // the list itself

// Like the tool: activation in either direction gives the focus to the list;
// list notifications are logged.
LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ACTIVATE) {
    log().push_back(LOWORD(w) == WA_INACTIVE ? "inactive" : "active");
    if (g_list) SetFocus(g_list);
    return 0;
  }
  if (m == WM_COMMAND && LOWORD(w) == 1000) {
    if (HIWORD(w) == LBN_SETFOCUS) log().push_back("LBN_SETFOCUS");
    if (HIWORD(w) == LBN_KILLFOCUS) log().push_back("LBN_KILLFOCUS");
    return 0;
  }
  return controlstest::recordingProc(h, m, w, l);
}

class FocusTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    dev::installSearchAppProgram();
    log().clear();
    g_list = nullptr;
  }
  // The main window with its list, active and focused on the list.
  HWND makeMain() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = u"FocusTestMain";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(0, u"FocusTestMain", u"main", WS_VISIBLE, 0, 0, 240, 300, nullptr, nullptr,
                                nullptr, nullptr);
    g_list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 5, 45, 230, 200, main,
                             reinterpret_cast<HMENU>(1000), nullptr, nullptr);
    g_theList = g_list;
    SetFocus(g_list);
    controlstest::pumpFor(main, 10);
    log().clear();
    return main;
  }
};

TEST_F(FocusTest, AnotherProgramInFrontTakesTheFocusAwayAndBackGivesItAgain) {
  runNative([&] {
    HWND main = makeMain();
    EXPECT_EQ(GetFocus(), g_list);
    dev::writeDeviceFile(u"\\Windows\\VTS.EXE", "MZ");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(u"\\Windows\\VTS.EXE", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                               &pi));
    controlstest::pumpFor(main, 10);
    EXPECT_NE(GetForegroundWindow(), main);
    EXPECT_EQ(GetFocus(), nullptr) << "a thread without the foreground has no focus";
    EXPECT_EQ(log(), (std::vector<std::string>{"inactive", "LBN_KILLFOCUS"}));
    log().clear();
    SetForegroundWindow(main);
    controlstest::pumpFor(main, 10);
    EXPECT_EQ(GetFocus(), g_list);
    EXPECT_EQ(log(), (std::vector<std::string>{"active", "LBN_SETFOCUS"}));
    return 0;
  });
}

TEST_F(FocusTest, ABoxTakesTheFocusAndGivesItBackWhenItCloses) {
  runNative([&] {
    HWND main = makeMain();
    MessageBoxW(main, u"question", u"caption", MB_OK);  // answered after a second
    EXPECT_EQ(GetFocus(), g_list);
    EXPECT_EQ(log(), (std::vector<std::string>{"inactive", "LBN_KILLFOCUS", "active", "LBN_SETFOCUS"}));
    return 0;
  });
}

// A window whose procedure leaves WM_ACTIVATE to the default takes the
// focus itself; SetFocus on a control of the other, inactive window brings
// that window back first.
TEST_F(FocusTest, SetFocusOnAControlOfAnInactiveWindowActivatesIt) {
  runNative([&] {
    HWND main = makeMain();
    HWND other = CreateWindowExW(0, u"STATIC", u"other", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    SetForegroundWindow(other);
    controlstest::pumpFor(main, 10);
    EXPECT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(GetFocus(), other);
    EXPECT_EQ(log(), (std::vector<std::string>{"inactive", "LBN_KILLFOCUS"}));
    log().clear();
    g_list = nullptr;  // the activation handler leaves the focus alone now
    HWND list = g_theList;
    SetFocus(list);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(log(), (std::vector<std::string>{"active", "LBN_SETFOCUS"}));
    return 0;
  });
}

}  // namespace
