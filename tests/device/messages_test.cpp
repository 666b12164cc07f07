// messages_test.cpp - the message queue, timers, Sleep and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "kernel/processes.h"
#include "user/window_manager.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// What the recording window saw: message and first parameter, with the time.
struct Seen {
  UINT message;
  WPARAM wParam;
  uint64_t t;
  bool operator==(const Seen& o) const { return message == o.message && wParam == o.wParam && t == o.t; }
};
std::vector<Seen> g_seen;

LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER || m == WM_TIMER || m == WM_APP) g_seen.push_back({m, w, dev::device().now()});
  if (m == WM_DESTROY) PostQuitMessage(3);
  return DefWindowProcW(h, m, w, l);
}

HWND makeRecordingWindow() {
  return testsupport::makeMainWindow({.className = u"rec", .proc = recordingProc, .title = u"recorder"});
}

// Takes and dispatches messages until one of `message` has been dispatched
// (paint requests of the new window come in between).
void dispatchUntil(UINT message) {
  MSG m;
  do {
    GetMessageW(&m, nullptr, 0, 0);
    DispatchMessageW(&m);
  } while (m.message != message);
}

int pumpUntilQuit() {
  MSG m;
  BOOL r;
  while ((r = GetMessageW(&m, nullptr, 0, 0)) != 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return static_cast<int>(m.wParam);
}

class MessagesTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    g_seen.clear();
  }
};

}  // namespace

TEST_F(MessagesTest, SentBeforePostedTimersLastQuitEndsTheLoop) {
  int code = runNative([&] {
    HWND w = makeRecordingWindow();
    SetTimer(w, 7, 10, nullptr);
    Sleep(55);  // the timer is overdue several periods; it fires once
    PostMessageW(w, WM_USER, 1, 0);
    PostMessageW(w, WM_USER, 2, 0);
    // Another program sends while this one is not taking messages: the call
    // waits on this thread and runs before the posted messages are taken.
    d().schedule(d().now(), 0, "send", [w] { SendMessageW(w, WM_APP, 9, 0); });
    Sleep(0);
    dispatchUntil(WM_TIMER);
    KillTimer(w, 7);
    PostQuitMessage(5);
    PostMessageW(w, WM_USER, 3, 0);  // posted after the quit message, taken before it
    return pumpUntilQuit();
  });
  EXPECT_EQ(code, 5);
  std::vector<Seen> expected = {{WM_APP, 9, 55}, {WM_USER, 1, 55}, {WM_USER, 2, 55}, {WM_TIMER, 7, 55},
                                {WM_USER, 3, 55}};
  EXPECT_EQ(g_seen, expected);
}

TEST_F(MessagesTest, TimerTicksAtItsPeriodWhileTheQueueIsEmpty) {
  runNative([&] {
    HWND w = makeRecordingWindow();
    SetTimer(w, 1, 998, nullptr);
    d().schedule(5000, 0, "close", [w] { PostMessageW(w, WM_CLOSE, 0, 0); });
    return pumpUntilQuit();
  });
  std::vector<uint64_t> times;
  for (auto& s : g_seen) times.push_back(s.t);
  EXPECT_EQ(times, (std::vector<uint64_t>{998, 1996, 2994, 3992, 4990}));
  EXPECT_EQ(d().now(), 5000u);
}

TEST_F(MessagesTest, SleepRunsOtherProgramsButNotTheCallersMessages) {
  std::vector<uint64_t> worldRan;
  runNative([&] {
    HWND w = makeRecordingWindow();
    SetTimer(w, 1, 100, nullptr);
    PostMessageW(w, WM_USER, 1, 0);
    d().schedule(300, 0, "world", [&] { worldRan.push_back(d().now()); });
    d().schedule(1500, 0, "late", [&] { worldRan.push_back(d().now()); });
    Sleep(1000);
    EXPECT_TRUE(g_seen.empty());  // nothing of its own ran while it slept
    EXPECT_EQ(d().now(), 1000u);
    dispatchUntil(WM_TIMER);
    return 0;
  });
  EXPECT_EQ(worldRan, (std::vector<uint64_t>{300}));
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_TIMER));
}

TEST_F(MessagesTest, AWaitWithNothingLeftToHappenHaltsTheDevice) {
  EXPECT_THROW(runNative([] {
                 MSG m;
                 GetMessageW(&m, nullptr, 0, 0);
                 return 0;
               }),
               dev::DeviceHalt);
}

TEST_F(MessagesTest, PostingToAnotherProgramsWindowIsAnEvent) {
  runNative([&] {
    HWND w = makeRecordingWindow();
    // A reactive program's window: its messages are delivered by the device.
    static std::vector<UINT> hostSaw;
    hostSaw.clear();
    dev::Program p;
    p.name = "other";
    p.matches = [](const std::u16string& f) { return f == u"other.exe"; };
    p.start = [](dev::Process&) {
      WNDPROC sawProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        hostSaw.push_back(m);
        return DefWindowProcW(h, m, wp, lp);
      };
      testsupport::makeMainWindow(
          {.className = u"otherClass", .proc = sawProc, .style = 0, .x = 0, .y = 0, .width = 10, .height = 10});
    };
    dev::installProgram(p);
    std::filesystem::create_directories(root() / "Windows");
    std::ofstream(root() / "Windows" / "other.exe") << "x";
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(u"other.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    HWND other = FindWindowW(u"OTHERCLASS", nullptr);
    EXPECT_NE(other, nullptr);
    PostMessageW(other, WM_COMMAND, 32802, 0);
    EXPECT_TRUE(std::find(hostSaw.begin(), hostSaw.end(), static_cast<UINT>(WM_COMMAND)) == hostSaw.end());
    Sleep(0);  // the other program runs while this one waits
    EXPECT_TRUE(std::find(hostSaw.begin(), hostSaw.end(), static_cast<UINT>(WM_COMMAND)) != hostSaw.end());
    (void)w;
    return 0;
  });
  auto posts = eventsNamed("post");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["class"], "otherClass");
  EXPECT_EQ(posts[0]["message"], "WM_COMMAND");
  EXPECT_EQ(posts[0]["wparam"], 32802);
  auto procs = eventsNamed("process");
  ASSERT_EQ(procs.size(), 1u);
  EXPECT_EQ(procs[0]["application"], "other.exe");
  EXPECT_EQ(procs[0]["ok"], true);
}

// Filters just inside and just outside a range, for posted messages, the
// paint request and a due timer alike; 0 to 0 takes everything, and the
// quit message comes whatever the range.
TEST_F(MessagesTest, FiltersTakeExactlyTheirRange) {
  struct Case {
    UINT lo, hi;
    UINT taken;  // 0: none
  };
  const std::vector<Case> posted = {
      {WM_USER, WM_USER, WM_USER},        {WM_USER - 1, WM_USER, WM_USER}, {WM_USER, WM_USER + 1, WM_USER},
      {WM_USER + 1, WM_USER + 5, 0},      {WM_USER - 5, WM_USER - 1, 0},   {0, 0, WM_USER},
      {0, WM_USER - 1, 0},
  };
  const std::vector<Case> paint = {
      {WM_PAINT, WM_PAINT, WM_PAINT}, {WM_PAINT + 1, WM_USER, 0}, {1, WM_PAINT - 1, 0}, {0, 0, WM_PAINT}, {0, 1, 0},
  };
  const std::vector<Case> timer = {
      {WM_TIMER, WM_TIMER, WM_TIMER}, {WM_TIMER + 1, WM_USER, 0}, {0, WM_TIMER - 1, 0}, {0, 0, WM_TIMER},
  };
  runNative([&] {
    HWND w = makeRecordingWindow();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // the new window's paint
    auto validate = [w] {
      PAINTSTRUCT ps;
      BeginPaint(w, &ps);
      EndPaint(w, &ps);
    };
    validate();
    for (const Case& c : posted) {
      PostMessageW(w, WM_USER, 0, 0);
      BOOL got = PeekMessageW(&m, w, c.lo, c.hi, PM_REMOVE);
      EXPECT_EQ(got ? m.message : 0u, c.taken) << "posted, " << c.lo << " to " << c.hi;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      }
    }
    for (const Case& c : paint) {
      InvalidateRect(w, nullptr, FALSE);
      BOOL got = PeekMessageW(&m, w, c.lo, c.hi, PM_NOREMOVE);
      EXPECT_EQ(got ? m.message : 0u, c.taken) << "paint, " << c.lo << " to " << c.hi;
      validate();
    }
    SetTimer(w, 1, 10, nullptr);
    Sleep(20);
    for (const Case& c : timer) {
      BOOL got = PeekMessageW(&m, w, c.lo, c.hi, PM_NOREMOVE);
      EXPECT_EQ(got ? m.message : 0u, c.taken) << "timer, " << c.lo << " to " << c.hi;
    }
    KillTimer(w, 1);
    PostQuitMessage(4);
    EXPECT_EQ(GetMessageW(&m, nullptr, WM_USER, WM_USER), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    return 0;
  });
}
