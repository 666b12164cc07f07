// key_option_test.cpp - the key option against a small host of its own:
// zoom steps (step sizes, bounds, knob colours, the row-0 rule, no knob, no
// bar), Left and Right per edition, which key events are consumed, the
// hook's installing and removing with their failure messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "device_fixture.h"
#include "gdi/screen.h"
#include "host_control/key_option.h"
#include "input/input.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// Feeds key events to the hook procedure, and in some tests calls its zoom, knob scan, install and
// remove routines directly, then compares the events the device recorded. runTool installs a fake
// host program, gives the tool a window and a position, starts the host and runs the test's body
// as the tool. The windows that exist come from g_host, so a test changes g_host before runTool;
// startFakeHost reads it as the host starts. Tool state lives in the global AppState and outlasts
// a run, which lets tests check it afterwards, so it is reset around each test and before each
// table case.
constexpr COLORREF BAR_GREY = 0x404040;

// The host's windows this test needs, as a program of its own; its
// windows only take messages.
struct FakeHost {
  // In screen coordinates, right and bottom exclusive: 20 columns wide, 200 rows high, the last
  // row being 299.
  RECT bar{0, 100, 20, 300};
  bool withMain = true;
  bool withBar = true;
  bool withStatus = true;
};
// Global because startFakeHost is called by the device and gets no argument from the test. SetUp
// puts the defaults back, so a change lasts for one test.
FakeHost g_host;

void startFakeHost(dev::Process&) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  // The tool's messages are checked by these class names, so they must match the names the
  // expected posts use.
  for (const char16_t* cls : {u"Afx_VTD_MAINWND_", u"vtd3zoom", u"vtd3status"}) {
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
  }
  // Stays null when the host has no main window. The two popups are then created without an owner
  // but still exist, which is what the Left key test without a main window relies on.
  HWND main = nullptr;
  if (g_host.withMain)
    main = CreateWindowExW(0, u"Afx_VTD_MAINWND_", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                           nullptr);
  const RECT& r = g_host.bar;
  // A popup is a top-level window even with an owner, and its position is in screen coordinates.
  // The rectangle in g_host.bar can therefore also be used to paint the screen pixels the knob
  // scan reads.
  if (g_host.withBar)
    CreateWindowExW(0, u"vtd3zoom", u"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, main, nullptr,
                    nullptr, nullptr);
  if (g_host.withStatus)
    CreateWindowExW(0, u"vtd3status", u"", WS_POPUP, 0, 26, 40, 16, main, nullptr, nullptr, nullptr);
}

// One posted message as the event shows it.
struct Post {
  std::string cls;
  std::string message;
  uint64_t wparam;
  int64_t lparam;
  bool operator==(const Post& o) const {
    return cls == o.cls && message == o.message && wparam == o.wparam && lparam == o.lparam;
  }
};

// Lets gtest print a readable post when two lists differ; it has to stand in the same namespace as
// Post to be found.
std::ostream& operator<<(std::ostream& out, const Post& p) {
  return out << p.cls << " " << p.message << " " << p.wparam << " " << p.lparam;
}

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

// One half of a tap: wparam is 1 (MK_LBUTTON) while the button goes down and 0 as it comes up. y
// counts from the bar's top, not from the top of the screen.
Post zoomTap(int x, int y, bool down) {
  return {"vtd3zoom", down ? "WM_LBUTTONDOWN" : "WM_LBUTTONUP", down ? 1u : 0u, at(x, y)};
}

class KeyOptionTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // AppState is global, so values left by an earlier test, such as a knob column or a hook
    // handle, would otherwise leak into this one.
    resetAppState();
    g_host = FakeHost{};
  }
  void TearDown() override {
    resetAppState();
    DeviceFixture::TearDown();
  }

  // Starts the fake host, gives the tool a window and a position, then runs
  // body as the tool.
  void runTool(const std::function<void()>& body) {
    // The program is registered and its file written before runNative, so that both are in place
    // when the body's set-up starts it by path.
    dev::Program host;
    host.name = "fakehost";
    host.matches = [](const std::u16string& f) { return dev::sameName(f, u"fakehost.exe"); };
    host.start = startFakeHost;
    dev::installProgram(host);
    dev::writeDeviceFile(u"\\Windows\\fakehost.exe", "MZ");
    runNative([&] {
      AppState.appInstance = d().currentProcess().instance;  // as the entry is given it
      // Created before the host starts, so that the host ends up in front, as the key routing test
      // expects of passed keys.
      AppState.mainWindow = testsupport::makeMainWindow({.className = u"VTALM"});
      dev::runProgram(u"\\Windows\\fakehost.exe");  // comes to the front
      AppState.screenHeight = 320;
      // Both coordinates must be nonzero: with either at 0 the Up and Down keys post nothing, and
      // the zoom tests would see no taps.
      AppState.currentLon = 503068860;
      AppState.currentLat = 128482120;
      body();
      return 0;
    });
  }

  // The zoom bar's column in grey, with the knob colour at the given rows.
  static void paintColumn(const RECT& bar, std::initializer_list<int> whiteRows, COLORREF colour = 0xFFFFFF) {
    // Only the single pixel column at left + 10 is painted, as that is the one the scan reads.
    // Filling it first also wipes knob rows left by an earlier call in the same run.
    dev::fillScreenRect(RECT{bar.left + 10, bar.top, bar.left + 11, bar.bottom}, BAR_GREY);
    // Rows are screen rows, so 150 on a bar whose top is 100 is row 50 of the bar.
    for (int row : whiteRows) dev::setScreenPixel(bar.left + 10, row, colour);
  }

  std::vector<Post> posts() const {
    std::vector<Post> out;
    // A message recorded without a name becomes "?", so an unexpected one shows up as a mismatch
    // instead of throwing on the string conversion.
    for (const auto& e : eventsNamed("post"))
      out.push_back({e["class"].get<std::string>(), e["message"].is_string() ? e["message"].get<std::string>() : "?",
                     e["wparam"].get<uint64_t>(), e["lparam"].get<int64_t>()});
    return out;
  }

  // Calls the hook procedure without installing it. Only the key code is filled in, the other
  // fields stay 0. A result of 1 means the key was consumed, 0 that it was passed on.
  static LRESULT key(WPARAM message, DWORD vk, int code = HC_ACTION) {
    KBDLLHOOKSTRUCT k{};
    k.vkCode = vk;
    return keyHookProc(code, message, reinterpret_cast<LPARAM>(&k));
  }
};

}  // namespace

TEST_F(KeyOptionTest, ZoomStepsByScreenHeightWithinTheBounds) {
  struct Case {
    const char* what;
    RECT bar;
    int screenHeight;
    std::vector<int> knobRows;  // rows of the knob colour in the column
    COLORREF colour;
    int direction;
    int y;
  };
  const RECT BAR{0, 100, 20, 300};
  // y is the knob's row from the bar's top, moved by one step. At height 320 the step is 10: row
  // 150 gives 150 - 100 = 50, so up taps 40 and down 60. Heights 240, 480, 640 and 800 step 7, 14,
  // 21 and 28. The upper limit is the bar's bottom coordinate, not its height: 195 + 10 = 205
  // stands on a bar 200 high, while 45 + 10 is held to 50 when the bottom is 50. With no knob the
  // scan ends at row 199, and up gives 189.
  const std::vector<Case> cases = {
      {"320 up", BAR, 320, {150, 151}, 0xFFFFFF, 0, 40},
      {"320 down", BAR, 320, {150}, 0xFFFFFF, 1, 60},
      {"240 up", BAR, 240, {150}, 0xFFFFFF, 0, 43},
      {"480 up", BAR, 480, {150}, 0xFFFFFF, 0, 36},
      {"640 up", BAR, 640, {150}, 0xFFFFFF, 0, 29},
      {"800 up", BAR, 800, {150}, 0xFFFFFF, 0, 22},
      {"600 up steps 10", BAR, 600, {150}, 0xFFFFFF, 0, 40},
      {"up stops at 0", BAR, 320, {103}, 0xFFFFFF, 0, 0},
      {"down may pass the bar's height", BAR, 320, {295}, 0xFFFFFF, 1, 205},
      {"down stops at the bottom edge row", RECT{0, 0, 20, 50}, 320, {45}, 0xFFFFFF, 1, 50},
      {"no knob: the last row", BAR, 320, {}, 0xFFFFFF, 0, 189},
      {"the bar's last row is not read", BAR, 320, {299}, 0xFFFFFF, 1, 209},
      {"white reduced to 5-6-5", BAR, 320, {120}, 0xF8FCF8, 0, 10},
      {"another near-white is no knob", BAR, 320, {120}, 0xF8FCF0, 0, 189},
      {"row 0 does not count", RECT{0, 0, 20, 200}, 320, {0, 5}, 0xFFFFFF, 1, 15},
      {"the column is the bar's left edge + 10", RECT{200, 100, 230, 300}, 320, {150}, 0xFFFFFF, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh device, or the posts of earlier cases would still be among its
    // events.
    makeDevice();
    resetAppState();
    g_host.bar = c.bar;
    runTool([&] {
      paintColumn(c.bar, {});
      for (int row : c.knobRows) dev::setScreenPixel(c.bar.left + 10, row, c.colour);
      // Has to be set inside the body, since runTool writes 320 just before calling it.
      AppState.screenHeight = c.screenHeight;
      stepZoom(c.direction);
    });
    int x = c.bar.left + 10;
    // One step is exactly one tap, button down and then up at the same point.
    EXPECT_EQ(posts(), (std::vector<Post>{zoomTap(x, c.y, true), zoomTap(x, c.y, false)}));
    EXPECT_EQ(AppState.zoomBarX, x);
    EXPECT_EQ(AppState.zoomBarRect.top, c.bar.top);
    // The knob scan reads the screen through a device context; a step that left one open would be
    // counted here.
    EXPECT_EQ(dev::openDCs(), 0u);
  }
}

TEST_F(KeyOptionTest, KnobScanReadsEveryRowAndFindsTheFirstMatchAfterRowZero) {
  g_host.bar = RECT{0, 0, 20, 200};
  runTool([&] {
    // Rows 0 and 5 both match, and 5 is returned because row 0 is skipped; 90 shows that the scan
    // stops at the first match.
    paintColumn(g_host.bar, {0, 5, 90});
    EXPECT_EQ(findZoomKnob(), 5);
    paintColumn(g_host.bar, {});
    // Without a match the result is the bar's last row, 200 - 1, and not an error value.
    EXPECT_EQ(findZoomKnob(), 199);
  });
}

TEST_F(KeyOptionTest, WithoutAZoomBarNothingIsTappedAndTheLastRectangleStays) {
  g_host.withBar = false;
  runTool([&] {
    // Stands for a rectangle remembered from an earlier step. The column is still worked out from
    // it, 5 + 10 = 15, although no bar window is found.
    AppState.zoomBarRect = RECT{5, 60, 25, 260};
    EXPECT_EQ(key(WM_KEYDOWN, VK_UP), 1);
    EXPECT_EQ(AppState.zoomBarRect.top, 60);
    EXPECT_EQ(AppState.zoomBarX, 15);
  });
  EXPECT_TRUE(posts().empty());
}

TEST_F(KeyOptionTest, AZeroCoordinateConsumesUpAndPostsNothing) {
  runTool([&] {
    // One zero is enough: first only the latitude is 0, then only the longitude. The key is
    // consumed all the same, so the host doesn't see it.
    AppState.currentLat = 0;
    EXPECT_EQ(key(WM_KEYDOWN, VK_UP), 1);
    AppState.currentLat = 1;
    AppState.currentLon = 0;
    EXPECT_EQ(key(WM_KEYDOWN, VK_DOWN), 1);
  });
  EXPECT_TRUE(posts().empty());
}

TEST_F(KeyOptionTest, LeftAndRightSendTheEditionsCommandsTapTheStatusAndSound) {
  struct Case {
    DWORD vk;
    int edition;
    WPARAM command;
  };
  // The lparam 0x00050005 packs the point 5, 5: y in the high word, x in the low word.
  const Post statusDown{"vtd3status", "WM_LBUTTONDOWN", 1, 0x00050005};
  const Post statusUp{"vtd3status", "WM_LBUTTONUP", 0, 0x00050005};
  // Edition 1 has commands of its own; 2 and 0 share the other pair, so an edition of 0 behaves
  // like 2.
  for (const Case& c : {Case{VK_LEFT, 1, 32820}, Case{VK_LEFT, 2, 32803}, Case{VK_LEFT, 0, 32803},
                        Case{VK_RIGHT, 1, 32791}, Case{VK_RIGHT, 2, 32802}, Case{VK_RIGHT, 0, 32802}}) {
    SCOPED_TRACE(std::to_string(c.vk) + " edition " + std::to_string(c.edition));
    makeDevice();
    resetAppState();
    runTool([&] {
      AppState.hostEdition = c.edition;
      EXPECT_EQ(key(WM_KEYUP, c.vk), 1);
    });
    std::vector<Post> want{{"Afx_VTD_MAINWND_", "WM_COMMAND", c.command, 0}};
    // Only Left taps the status window after its command; Right posts the command and nothing
    // more. Both play the sound once.
    if (c.vk == VK_LEFT) {
      want.push_back(statusDown);
      want.push_back(statusUp);
    }
    EXPECT_EQ(posts(), want);
    auto sounds = eventsNamed("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["path"], "\\Windows\\Infbeg.wav");
  }
}

TEST_F(KeyOptionTest, WithoutTheHostsMainWindowLeftStillTapsTheStatusAndSounds) {
  g_host.withMain = false;
  runTool([&] {
    EXPECT_EQ(key(WM_KEYUP, VK_LEFT), 1);
    EXPECT_EQ(key(WM_KEYUP, VK_RIGHT), 1);
  });
  // The command is left out when there is no main window, but the steps after it still run: Left
  // taps the status window, and each key sounds, hence two sounds.
  EXPECT_EQ(posts(), (std::vector<Post>{{"vtd3status", "WM_LBUTTONDOWN", 1, 0x00050005},
                                        {"vtd3status", "WM_LBUTTONUP", 0, 0x00050005}}));
  EXPECT_EQ(eventsNamed("sound").size(), 2u);
}

TEST_F(KeyOptionTest, OnlyUpDownPressesAndLeftRightReleasesAreConsumed) {
  struct Case {
    int code;
    WPARAM message;
    DWORD vk;
    LRESULT result;
  };
  runTool([&] {
    paintColumn(g_host.bar, {150});
    // Up and Down act on the press and Left and Right on the release; the opposite half of each
    // key is passed on, as are Enter and the SYSKEY messages. A negative code must never be
    // handled, by the rule for Windows hooks, so even a matching key returns 0 there.
    for (const Case& c : {Case{0, WM_KEYDOWN, VK_UP, 1}, Case{0, WM_KEYDOWN, VK_DOWN, 1},
                          Case{0, WM_KEYUP, VK_LEFT, 1}, Case{0, WM_KEYUP, VK_RIGHT, 1},
                          Case{0, WM_KEYUP, VK_UP, 0}, Case{0, WM_KEYUP, VK_DOWN, 0},
                          Case{0, WM_KEYDOWN, VK_LEFT, 0}, Case{0, WM_KEYDOWN, VK_RIGHT, 0},
                          Case{0, WM_KEYDOWN, VK_RETURN, 0}, Case{0, WM_KEYUP, VK_RETURN, 0},
                          Case{0, WM_SYSKEYDOWN, VK_UP, 0}, Case{0, WM_SYSKEYUP, VK_LEFT, 0},
                          Case{-1, WM_KEYDOWN, VK_UP, 0}, Case{-1, WM_KEYUP, VK_LEFT, 0}}) {
      SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.message) + " " + std::to_string(c.vk));
      EXPECT_EQ(key(c.message, c.vk, c.code), c.result);
    }
  });
}

TEST_F(KeyOptionTest, ThroughTheHookChainPassedKeysReachTheHost) {
  runTool([&] {
    paintColumn(g_host.bar, {150});
    installKeyHook();
    ASSERT_NE(AppState.keyHook, nullptr);
    // Each key is pressed and then released, which gives six events in the order checked below.
    for (BYTE vk : {VK_UP, VK_LEFT, VK_RETURN}) {
      dev::injectKey(vk, false);
      dev::injectKey(vk, true);
    }
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // the hook runs here
    // Removed only after the queue is drained, because the injected keys reach the hook while
    // messages are being fetched.
    removeKeyHook();
    EXPECT_EQ(AppState.keyHook, nullptr);
  });
  std::vector<std::string> reached;
  for (const auto& e : eventsNamed("key"))
    reached.push_back(std::to_string(e["vk"].get<int>()) + (e["message"] == "WM_KEYUP" ? "u" : "d") +
                      (e["passed"].get<bool>() ? "+" : "-"));
  // Each entry is the key code, d or u for down or up, and + for passed or - for consumed. Up (38)
  // loses its press, Left (37) its release, and Enter (13) nothing.
  EXPECT_EQ(reached, (std::vector<std::string>{"38d-", "38u+", "37d+", "37u-", "13d+", "13u+"}));
  for (const auto& e : eventsNamed("key")) {
    if (e["passed"].get<bool>()) {
      EXPECT_EQ(e["class"], "Afx_VTD_MAINWND_");
    }
  }
}

TEST_F(KeyOptionTest, InstallingAndRemovingReportFailuresAndTryAgainLater) {
  runTool([&] {
    // Only the first call of each function fails, so the second attempt at installing and at
    // removing succeeds.
    d().faults["SetWindowsHookExW"].calls = {1};
    d().faults["UnhookWindowsHookEx"].calls = {1};
    installKeyHook();
    EXPECT_EQ(AppState.keyHook, nullptr);
    // After a failed installation the tool's window is in front, although the host was started
    // last.
    EXPECT_EQ(GetForegroundWindow(), AppState.mainWindow);
    installKeyHook();
    HHOOK hook = AppState.keyHook;
    ASSERT_NE(hook, nullptr);
    installKeyHook();  // already installed: nothing happens
    EXPECT_EQ(AppState.keyHook, hook);
    removeKeyHook();
    // A failed removal keeps the handle. If it were cleared, the next call would take the hook for
    // removed and never try again.
    EXPECT_EQ(AppState.keyHook, hook);
    removeKeyHook();
    EXPECT_EQ(AppState.keyHook, nullptr);
    removeKeyHook();  // none installed: nothing happens
  });
  auto boxes = eventsNamed("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["text"], "キーオプション有効に失敗しました");
  EXPECT_EQ(boxes[1]["text"], "エラー：フック解除失敗");
  for (const auto& b : boxes) EXPECT_EQ(b["caption"], "ヴォントラAlarm");
  EXPECT_EQ(eventsNamed("hook").size(), 2u);  // one install, one removal
}
