// modal_test.cpp - message boxes and the file dialog: their answers, and
// their modal loops that keep the caller's timers running.
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "kernel/storage.h"
#include "user/modal.h"
#include "main_window.h"

using testsupport::DeviceFixture;

namespace {

// Filled by tickingProc and read by the tests after runNative returns. It is a global because a
// window procedure is a plain function that can capture nothing.
std::vector<uint64_t> g_ticks;

LRESULT CALLBACK tickingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER) g_ticks.push_back(dev::device().now());
  return DefWindowProcW(h, m, w, l);
}

// SetTimer gets no callback, so each tick arrives as WM_TIMER in tickingProc. A window made at
// time 0 ticks at 998, 1996, 2994 and so on, provided something dispatches its messages.
HWND makeTickingWindow() {
  HWND w = testsupport::makeMainWindow({.className = u"tick", .proc = tickingProc, .title = u"ticker"});
  SetTimer(w, 1, 998, nullptr);
  return w;
}

// The delay counts from the moment the box opens, in device milliseconds, so the delays of boxes
// shown one after another add up.
dev::Answer boxAnswer(const std::u16string& match, const std::string& answer, uint64_t afterMs) {
  dev::Answer a;
  a.match = match;
  a.answer = answer;
  a.afterMs = afterMs;
  return a;
}

class ModalTest : public DeviceFixture {
 protected:
  // g_ticks outlives the fixture object, so without the clear one test's ticks would show up in
  // the next test's comparison.
  void SetUp() override {
    DeviceFixture::SetUp();
    g_ticks.clear();
  }
};

}  // namespace

TEST_F(ModalTest, BoxKeepsTimersFiringUntilAnswered) {
  // The delay falls between two ticks: the third comes at 2994, the box closes at 3500, and the
  // fourth would be due at 3992. That is why exactly three times are expected below.
  dev::addAnswer(boxAnswer(u"終了", "yes", 3500));
  int result = 0;
  runNative([&] {
    HWND w = makeTickingWindow();
    // The body runs no message loop of its own, so any tick recorded here was dispatched from
    // inside MessageBoxW.
    result = MessageBoxW(w, u"Ver.10.03\n\n終了しますか？", u"cap", MB_YESNO);
    // A modal box disables its owner while it is up; these two checks show that the owner is
    // enabled and active again on return.
    EXPECT_TRUE(IsWindowEnabled(w));
    EXPECT_EQ(GetActiveWindow(), w);
    return 0;
  });
  EXPECT_EQ(result, IDYES);
  EXPECT_EQ(g_ticks, (std::vector<uint64_t>{998, 1996, 2994}));
  EXPECT_EQ(d().now(), 3500u);
  auto boxes = eventsNamed("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "Ver.10.03\n\n終了しますか？");
  EXPECT_EQ(boxes[0]["answer"], "yes");
}

// The first box skips the answer queued ahead of it, because its text lacks "second". The two
// queued answers take 2000 + 1000 ms, and the two boxes that get the default button take the
// remaining 2000 ms of the 5000 checked at the end.
TEST_F(ModalTest, AnswersAreMatchedByTextAndUsedOnce) {
  dev::addAnswer(boxAnswer(u"second", "no", 1000));
  dev::addAnswer(boxAnswer(u"", "cancel", 2000));
  std::vector<int> results;
  runNative([&] {
    HWND w = makeTickingWindow();
    results.push_back(MessageBoxW(w, u"first", u"c", MB_YESNOCANCEL));   // the catch-all
    results.push_back(MessageBoxW(w, u"second", u"c", MB_YESNOCANCEL));  // its own
    results.push_back(MessageBoxW(w, u"second", u"c", MB_YESNOCANCEL));  // none left: first button
    results.push_back(MessageBoxW(w, u"ok box", u"c", MB_OK));
    return 0;
  });
  EXPECT_EQ(results, (std::vector<int>{IDCANCEL, IDNO, IDYES, IDOK}));
  EXPECT_EQ(d().now(), 5000u);
}

TEST_F(ModalTest, FileDialogPicksCancelsAndChecksItsBuffer) {
  dev::writeDeviceFile(u"\\My Documents\\pts.rcm", "x");
  struct Case {
    const char* name;
    dev::Answer answer;
    DWORD bufferSize;
    BOOL expected;
    std::u16string path;
  };
  dev::Answer pick;
  pick.dialog = "open";
  pick.pick = u"\\My Documents\\pts.rcm";
  // Copying pick leaves the path as the only difference, and no file is ever written at that path,
  // so the refusal comes from the file check.
  dev::Answer missing = pick;
  missing.pick = u"\\My Documents\\none.rcm";
  dev::Answer cancel;
  cancel.dialog = "open";
  cancel.cancel = true;
  std::vector<Case> cases = {
      {"pick", pick, 512, TRUE, u"\\My Documents\\pts.rcm"},
      {"missing file refused", missing, 512, FALSE, u""},
      {"cancel", cancel, 512, FALSE, u""},
      {"buffer too small", pick, 10, FALSE, u""},
  };
  for (const Case& c : cases) {
    dev::addAnswer(c.answer);
    runNative([&] {
      HWND w = makeTickingWindow();
      // The buffer starts zeroed, so a failed call that writes nothing reads back as an empty
      // string, which is what the failing cases expect.
      std::vector<WCHAR> file(c.bufferSize, 0);
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof(ofn);
      ofn.hwndOwner = w;
      ofn.lpstrFile = file.data();
      // Counted in characters, not bytes. The picked path has 21 characters plus a terminator, so
      // it fits in 512 but not in 10.
      ofn.nMaxFile = c.bufferSize;
      ofn.lpstrTitle = u"ヴォントラAlarm";
      ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
      // While the dialog is open it is a top-level window with the title.
      d().schedule(d().now() + 500, 0, "look", [&] { EXPECT_NE(FindWindowW(nullptr, u"ヴォントラAlarm"), nullptr); });
      EXPECT_EQ(GetOpenFileNameW(&ofn), c.expected) << c.name;
      EXPECT_EQ(std::u16string(file.data()), c.path) << c.name;
      return 0;
    });
  }
  // One event per case: refused and cancelled dialogs are recorded as well as the successful one.
  EXPECT_EQ(eventsNamed("dialog").size(), 4u);
}

// A live user: the box waits, its buttons are found where the box draws
// them, and the event record reads as if the answer had been queued.
TEST_F(ModalTest, LiveUserAnswersByTappingTheDrawnButton) {
  dev::setLiveUser(true);
  dev::Device& d = dev::device();
  std::string tapped;
  // No answer is queued, so this event must run inside MessageBoxW's modal loop for the box to
  // close. The ASSERT macros return from this lambda only; if one fails, the box is left
  // unanswered.
  d.schedule(4200, 0, "person", [&] {
    std::optional<dev::LiveBox> box = dev::liveBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, "box");
    ASSERT_EQ(box->buttons.size(), 3u);
    // The buttons lie left to right along the box's bottom, inside it.
    for (size_t i = 0; i < box->buttons.size(); ++i) {
      const RECT& r = box->buttons[i].rect;
      EXPECT_GE(r.left, box->rect.left);
      EXPECT_LE(r.right, box->rect.right);
      EXPECT_LE(r.bottom, box->rect.bottom);
      // The first button has no left neighbour, and i - 1 would wrap around for an unsigned 0.
      if (i) {
        EXPECT_GE(r.left, box->buttons[i - 1].rect.left);
      }
    }
    // MB_YESNOCANCEL lays out yes, no, cancel, so index 1 is the No button.
    const RECT& no = box->buttons[1].rect;
    EXPECT_EQ(dev::liveBoxButtonAt(box->rect.left + 1, box->rect.top + 1), "");
    tapped = dev::liveBoxButtonAt((no.left + no.right) / 2, (no.top + no.bottom) / 2);
    // This must come before the accepted answer: a refused one leaves the box open, as the next
    // call shows.
    EXPECT_FALSE(dev::answerLiveBox("ok"));  // not a button of this box
    EXPECT_TRUE(dev::answerLiveBox(tapped));
  });
  int result = 0;
  runNative([&] {
    HWND w = makeTickingWindow();
    result = MessageBoxW(w, u"選択地点を表示します", u"cap", MB_YESNOCANCEL);
    return 0;
  });
  EXPECT_EQ(tapped, "no");
  EXPECT_EQ(result, IDNO);
  EXPECT_FALSE(dev::liveBox());
  EXPECT_EQ(g_ticks, (std::vector<uint64_t>{998, 1996, 2994, 3992}));
  bool found = false;
  for (const dev::Json& e : d.events)
    if (e["event"] == "box") {
      found = true;
      EXPECT_EQ(e["answer"], "no");
      // The event gives the delay in seconds: the box opened at 0 and was answered at 4200 ms,
      // hence 4.2.
      EXPECT_DOUBLE_EQ(e["after"].get<double>(), 4.2);
    }
  // Without this flag the loop would pass silently if no box event had been recorded.
  EXPECT_TRUE(found);
}

// A queued answer still answers its box with a live user about.
TEST_F(ModalTest, LiveUserLeavesQueuedAnswersToTheScript) {
  dev::setLiveUser(true);
  // Nothing in this test calls answerLiveBox, so only the queued answer can end the box.
  dev::addAnswer(boxAnswer(u"終了", "yes", 1500));
  int result = 0;
  runNative([&] {
    HWND w = makeTickingWindow();
    result = MessageBoxW(w, u"終了しますか？", u"cap", MB_YESNO);
    return 0;
  });
  EXPECT_EQ(result, IDYES);
  EXPECT_FALSE(dev::liveBox());
}
