// windows_test.cpp - windows, subclassing, lookup, foreground and active
// window, second starts of a program, mutexes and the module file name.
#include <gtest/gtest.h>

#include <fstream>

#include "device_fixture.h"
#include "gdi/screen.h"
#include "kernel/processes.h"
#include "user/window_manager.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// Filled by the window procedures in the order messages arrive, and compared as a whole, so an
// extra or misplaced message fails a test too.
std::vector<std::string> g_log;
// Window procedures are plain functions and cannot capture, so the replaced procedure is kept
// here. It must be set before any message reaches subclassProc, which passes messages on through
// it.
WNDPROC g_saved = nullptr;

// Logging changes nothing for the window: every message, logged or not, still goes on to
// DefWindowProcW.
LRESULT CALLBACK baseProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_log.push_back("base");
  if (m == WM_CREATE) g_log.push_back("create");
  // WM_SIZE packs the width into the low word and the height into the high word.
  if (m == WM_SIZE) g_log.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
  // Only the low word tells whether the window gains or loses activation; the high word carries
  // the minimised state.
  if (m == WM_ACTIVATE) g_log.push_back(std::string("activate ") + (LOWORD(w) ? "on" : "off"));
  return DefWindowProcW(h, m, w, l);
}

// Swallows WM_USER only when w is 1 and answers 7, which the sender can check. Anything else
// travels on to the saved procedure.
LRESULT CALLBACK subclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER && w == 1) {
    g_log.push_back("sub ate it");
    return 7;
  }
  return CallWindowProcW(g_saved, h, m, w, l);
}

// Visible by default, and a visible window comes to the front when it is made, so in these tests
// the window made last is the foreground one.
HWND makeWindow(const char16_t* cls, const char16_t* title, DWORD style = WS_VISIBLE) {
  return testsupport::makeMainWindow({.className = cls, .proc = baseProc, .title = title, .style = style});
}

class WindowsTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    g_log.clear();
  }
};

}  // namespace

TEST_F(WindowsTest, CreationSubclassingAndTheDefaultProcedure) {
  runNative([&] {
    HWND w = makeWindow(u"Main", u"タイトル");
    // The height 268 is what lies between the two bars: 294 - 26.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create", "size 240x268", "activate on"}));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.top, 26);  // below the task bar, above the menu bar
    EXPECT_EQ(r.bottom, 294);
    g_saved = reinterpret_cast<WNDPROC>(SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    EXPECT_EQ(g_saved, baseProc);
    EXPECT_EQ(SendMessageW(w, WM_USER, 1, 0), 7);
    // With w = 2 the subclass lets the message through, which logs the first "base".
    SendMessageW(w, WM_USER, 2, 0);
    SetWindowTextW(w, u"new");
    WCHAR text[8];
    EXPECT_EQ(GetWindowTextW(w, text, 8), 3);
    EXPECT_EQ(std::u16string(text), u"new");
    // Room for three units means two characters and the terminator, so "new" is cut to "ne".
    EXPECT_EQ(GetWindowTextW(w, text, 3), 2);  // cut to the buffer
    // With the old procedure back, the same message that was swallowed above reaches baseProc and
    // logs the second "base".
    SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_saved));
    SendMessageW(w, WM_USER, 1, 0);
    return 0;
  });
  EXPECT_EQ(g_log, (std::vector<std::string>{"create", "size 240x268", "activate on", "sub ate it", "base", "base"}));
}

// The cases fix the matching rules: class names ignore case ("classb" finds ClassB), titles do not
// ("alpha" finds nothing), and when both are given one window must match both.
TEST_F(WindowsTest, FindWindowByClassAndOrTitle) {
  runNative([&] {
    HWND a = makeWindow(u"ClassA", u"Alpha");
    HWND b = makeWindow(u"ClassB", u"Beta");
    struct Case {
      const char16_t* cls;
      const char16_t* title;
      HWND expected;
    } cases[] = {
        {u"ClassA", nullptr, a}, {u"classb", nullptr, b},   {nullptr, u"Alpha", a},
        {u"ClassA", u"Beta", nullptr}, {nullptr, u"alpha", nullptr}, {u"Nope", nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(FindWindowW(c.cls, c.title), c.expected);
    return 0;
  });
}

TEST_F(WindowsTest, ActiveWindowIsOnlyTheCallersOwnForegroundWindow) {
  runNative([&] {
    HWND mine = makeWindow(u"Mine", u"mine");
    EXPECT_EQ(GetActiveWindow(), mine);
    // Another program comes to the front.
    dev::Program other;
    other.name = "front";
    other.matches = [](const std::u16string& f) { return f == u"front.exe"; };
    // The window is made inside the new process, so it belongs to that program and not to the
    // caller.
    other.start = [](dev::Process&) { makeWindow(u"Front", u"front"); };
    dev::installProgram(other);
    // Puts a file at the path given to CreateProcessW. What the program does comes from
    // other.start, not from the file's single byte.
    std::ofstream(root() / "Windows" / "front.exe") << "x";
    EXPECT_TRUE(CreateProcessW(u"\\Windows\\front.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, nullptr));
    HWND front = FindWindowW(u"Front", nullptr);
    EXPECT_EQ(GetForegroundWindow(), front);
    // The foreground window now belongs to another program, so the caller has no active window,
    // although its own still exists.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    SetForegroundWindow(mine);
    EXPECT_EQ(GetActiveWindow(), mine);
    return 0;
  });
}

TEST_F(WindowsTest, SecondStartFindsTheMutexAndTheFirstWindow) {
  std::vector<DWORD> errors;
  std::vector<bool> broughtForward;
  // Both copies run this same body. The first one starts the second from inside itself, and the
  // mutex decides which branch each takes.
  std::function<int()> body = [&]() -> int {
    HANDLE m = CreateMutexW(nullptr, TRUE, u"ヴォントラAlarm");
    // CreateMutexW hands back a handle whether or not the mutex existed. Only the last error tells
    // the two apart, so it is read before any other call can change it.
    errors.push_back(GetLastError());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      HWND first = FindWindowW(nullptr, u"only");
      broughtForward.push_back(first != nullptr && SetForegroundWindow(first));
      return 0;
    }
    (void)m;
    makeWindow(u"Only", u"only");
    // Made last, this window covers "only" in the foreground, so the check after the start passes
    // only if the second copy really brought "only" forward.
    makeWindow(u"Other", u"other");
    // The second copy is started while this one runs.
    EXPECT_TRUE(CreateProcessW(u"\\Windows\\twice.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, nullptr));
    EXPECT_EQ(GetActiveWindow(), FindWindowW(nullptr, u"only"));
    return 1;
  };
  // The 1 is the first copy's exit code; the second copy left through the branch that returns 0.
  EXPECT_EQ(runNative(body, u"twice.exe"), 1);
  EXPECT_EQ(errors, (std::vector<DWORD>{ERROR_SUCCESS, ERROR_ALREADY_EXISTS}));
  EXPECT_EQ(broughtForward, (std::vector<bool>{true}));
  // Once the first copy has ended its mutex is gone.
  errors.clear();
  // The body runs in full again, including its own second start, so errors gets two entries and
  // only the first belongs to this new first copy. The body never closes its handle, so the mutex
  // went with the earlier process.
  EXPECT_EQ(dev::runProgram(u"\\Windows\\twice.exe"), 1);
  EXPECT_EQ(errors.front(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(WindowsTest, ModuleFileNameAndStartFailures) {
  runNative(
      [&] {
        WCHAR path[64];
        // The count leaves out the terminator: "\Windows\" has 9 characters and "tool.exe" has 8.
        EXPECT_EQ(GetModuleFileNameW(nullptr, path, 64), 17u);
        EXPECT_EQ(std::u16string(path), u"\\Windows\\tool.exe");
        EXPECT_EQ(GetModuleFileNameW(nullptr, path, 5), 5u);  // cut, and said so
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_FALSE(CreateProcessW(u"\\Windows\\missing.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    nullptr, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        return 0;
      },
      u"tool.exe");
  // The failed start is reported as an event as well, and it is the only one: running the body
  // through runNative adds none.
  auto procs = eventsNamed("process");
  ASSERT_EQ(procs.size(), 1u);
  EXPECT_EQ(procs[0]["ok"], false);
}

TEST_F(WindowsTest, AWindowBehindAnotherDoesNotPaintOverIt) {
  runNative([&] {
    HWND back = makeWindow(u"Back", u"back");
    MoveWindow(back, 0, 0, 240, 320, FALSE);
    HWND front = makeWindow(u"Front", u"front");
    // The front window covers rows 100 to 199, so row 50 below tests the open part of the back
    // window and row 150 the covered part.
    MoveWindow(front, 0, 100, 240, 100, FALSE);
    EXPECT_EQ(GetForegroundWindow(), front);
    HDC dc = GetDC(back);
    RECT all{0, 0, 240, 320};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 10, 50), 0u);
    EXPECT_EQ(GetPixel(dc, 10, 150), CLR_INVALID);  // behind the front window
    ReleaseDC(back, dc);
    // The screen's own context is not cut by windows, so it can read row 150, where the black fill
    // must not have arrived.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 10, 50), 0u);
    EXPECT_NE(GetPixel(screen, 10, 150), 0u);
    ReleaseDC(nullptr, screen);
    return 0;
  });
}

// fillScreenRect is given neither a window nor a device context; the surrounding BeginPaint and
// EndPaint alone tie it to the back window. After EndPaint the same rectangle reaches the covered
// rows too.
TEST_F(WindowsTest, DevicePaintingInsideBeginPaintLeavesOutWhatCoversTheWindow) {
  runNative([&] {
    HWND back = makeWindow(u"Back2", u"back");
    MoveWindow(back, 0, 0, 240, 320, FALSE);
    HWND front = makeWindow(u"Front2", u"front");
    MoveWindow(front, 0, 100, 240, 100, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(back, &ps);
    dev::fillScreenRect(RECT{0, 0, 240, 320}, RECT{0, 0, 240, 320}, 0x123456);
    EndPaint(back, &ps);
    // Compared through screenColour because the 16-bit screen cannot hold these colours exactly.
    EXPECT_EQ(dev::screenPixel(10, 50), dev::screenColour(0x123456));
    EXPECT_NE(dev::screenPixel(10, 150), dev::screenColour(0x123456));
    dev::fillScreenRect(RECT{0, 0, 240, 320}, RECT{0, 0, 240, 320}, 0x654321);  // no window paints
    EXPECT_EQ(dev::screenPixel(10, 150), dev::screenColour(0x654321));
    return 0;
  });
}
