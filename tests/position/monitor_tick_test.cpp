// monitor_tick_test.cpp - the monitor tick's stages, their order and their
// conditions, the read origins and phase flips at scale 2, the datum flag
// read afresh on every tick, and the guard against a tick starting inside
// another one.
//
// The order is observed from inside the tick: every GetPixel call records
// what the tick has done so far (registry opens, hook installs, the label).
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/app_state.h"
#include "app/monitor_tick.h"
#include "gdi/screen.h"
#include "kernel/registry.h"
#include "position_support.h"
#include "programs/host/host.h"
#include "user/modal.h"
#include "main_window.h"

namespace {

constexpr const char16_t* HOST_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";

struct PixelRead {
  int x, y;
  std::u16string label;
  uint64_t registryOpens, hookInstalls, powerReads;
  LONG lon;
};

class TickTest : public postest::PositionFixture {
 protected:
  // The host's full screen in mode n, showing lon / lat.
  void showHost(int n, const std::u16string& lon, const std::u16string& lat) {
    useMode(n);
    host::HostState& s = host::hostState();
    s.lonText = lon.empty() ? u" " : lon;
    s.latText = lat.empty() ? u" " : lat;
    host::paintHostScreen();
    AppState.keyOptionEnabled = 0;
    AppState.powerOptionEnabled = 0;
    // Counted, never failed.
    for (const char* call : {"RegOpenKeyExW", "SetWindowsHookExW", "GetSystemPowerStatusEx2", "GetDC"})
      d().faults[call] = dev::Device::Fault{};
  }
  uint64_t calls(const char* name) { return d().faults[name].count; }
  // Runs body as a native program with a hidden coordinate label that
  // starts with the text "before".
  void inTool(const std::function<void()>& body) {
    runNative([&] {
      AppState.appInstance = d().currentProcess().instance;  // as the entry is given it
      AppState.coordLabel = CreateWindowExW(0, u"STATIC", u"before", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
      body();
      return 0;
    });
  }
  std::u16string label() {
    WCHAR text[64] = {};
    GetWindowTextW(AppState.coordLabel, text, 64);
    return text;
  }
  // Records every pixel read of fn, with what had happened by then.
  std::vector<PixelRead> traced(const std::function<void()>& fn) {
    std::vector<PixelRead> reads;
    dev::setGetPixelObserver([&](HDC, int x, int y) {
      reads.push_back({x, y, label(), calls("RegOpenKeyExW"), calls("SetWindowsHookExW"),
                       calls("GetSystemPowerStatusEx2"), AppState.currentLon});
    });
    fn();
    dev::setGetPixelObserver(nullptr);
    return reads;
  }
};

TEST_F(TickTest, successfulTickRunsEveryStageInOrder) {
  showHost(1, u"139°43′20.00", u"35°33′20.00");  // 503000000, 128000000
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  host::hostState().indicator = true;
  host::paintHostScreen();
  AppState.keyOptionEnabled = 1;
  AppState.powerOptionEnabled = 1;
  AppState.trackLogEnabled = 1;
  std::vector<PixelRead> reads;
  inTool([&] { reads = traced(monitorTick); });

  // Power watch before anything else; the reads (13 and 12 cells of mode
  // 1) before the datum flag is looked at.
  const size_t READS = 182 + 168;
  ASSERT_GT(reads.size(), READS + 8);
  EXPECT_EQ(reads[0].powerReads, 1u);
  EXPECT_EQ(reads[READS - 1].registryOpens, 0u);
  // The key option's bottom-bar probe: after the conversion, before the
  // hook is installed and before the label.
  for (size_t i = READS; i < READS + 8; ++i) {
    EXPECT_EQ(reads[i].registryOpens, 1u);
    EXPECT_EQ(reads[i].lon, 503011520);
    EXPECT_EQ(reads[i].hookInstalls, 0u);
    EXPECT_EQ(reads[i].label, u"before");
  }
  EXPECT_EQ(reads[READS].y, 320 - 26);
  // The indicator is the last pixel read, after the label and the hook.
  const PixelRead& last = reads.back();
  EXPECT_EQ(last.x, 220);
  EXPECT_EQ(last.y, 31);
  EXPECT_EQ(last.hookInstalls, 1u);
  EXPECT_EQ(last.label, u"503011520,127988337");
  EXPECT_EQ(AppState.currentLat, 127988337);
  EXPECT_EQ(dev::openDCs(), 0u);
  EXPECT_EQ(calls("GetDC"), 1u);
}

TEST_F(TickTest, stagesKeepToTheirConditions) {
  showHost(1, u"139°44′28.86", u"35°41′22.12");
  std::vector<PixelRead> reads;
  inTool([&] { reads = traced(monitorTick); });
  // Options off: no power reading, no bar probe, no indicator probe.
  EXPECT_EQ(reads.size(), 182u + 168u);
  EXPECT_EQ(calls("GetSystemPowerStatusEx2"), 0u);
  EXPECT_EQ(calls("SetWindowsHookExW"), 0u);
  EXPECT_EQ(calls("RegOpenKeyExW"), 1u);  // the datum flag is read on every success
  EXPECT_EQ(AppState.currentLon, 503068860);
  EXPECT_EQ(AppState.currentLat, 128482120);
  EXPECT_EQ(AppState.readPhase, 0);
}

TEST_F(TickTest, failedReadFlipsThePhaseAndRunsNothingElse) {
  showHost(1, u"", u"35°41′22.12");
  host::hostState().indicator = true;
  host::paintHostScreen();
  dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
  AppState.keyOptionEnabled = 1;
  AppState.trackLogEnabled = 1;
  AppState.alertCountdown = 3;
  AppState.lastDistance[0] = 1234;
  std::vector<PixelRead> reads;
  inTool([&] { reads = traced(monitorTick); });
  EXPECT_EQ(reads.size(), 14u + 168u);  // one empty cell, then the whole latitude
  EXPECT_EQ(AppState.currentLon, 0);
  EXPECT_EQ(AppState.currentLat, 128482120);  // read, not converted
  EXPECT_EQ(AppState.readPhase, 1);
  EXPECT_EQ(calls("RegOpenKeyExW"), 0u);
  EXPECT_EQ(calls("SetWindowsHookExW"), 0u);
  EXPECT_EQ(AppState.alertCountdown, 3);
  EXPECT_EQ(AppState.lastDistance[0], 1234);
  EXPECT_EQ(dev::openDCs(), 0u);
  inTool([&] {
    monitorTick();
    EXPECT_EQ(label(), u"before");
  });
  EXPECT_EQ(AppState.readPhase, 0);
}

// With the option off an installed hook stays while reads succeed and goes
// with the first failed read.
TEST_F(TickTest, failedReadRemovesTheHookWhateverTheOption) {
  showHost(1, u"139°44′28.86", u"35°41′22.12");
  inTool([&] {
    AppState.keyOptionEnabled = 1;
    monitorTick();
    ASSERT_NE(AppState.keyHook, nullptr);
    AppState.keyOptionEnabled = 0;
    monitorTick();
    EXPECT_NE(AppState.keyHook, nullptr);
    host::hostState().lonText = u" ";
    host::paintReadouts();
    monitorTick();
    EXPECT_EQ(AppState.keyHook, nullptr);
  });
}

TEST_F(TickTest, scaleTwoAlternatesTheReadPositionsOnFailure) {
  showHost(5, u"", u"");
  std::vector<std::vector<PixelRead>> ticks;
  inTool([&] {
    for (int i = 0; i < 3; ++i) ticks.push_back(traced(monitorTick));
  });
  // Phase 0 (mode 5) samples from each origin's own column and row, 18
  // pixels a cell; phase 1 (mode 3) from column cx+1, 12 pixels a cell.
  struct Expect {
    size_t cell;
    POINT lonFirst, latFirst;
  } expect[] = {
      {18, {68, 60}, {72, 76}},  // (68, 60) and (72, 76)
      {12, {69, 61}, {74, 79}},  // (68, 61) and (73, 79)
      {18, {68, 60}, {72, 76}},
  };
  for (size_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(ticks[t].size(), 2 * expect[t].cell);
    EXPECT_EQ(ticks[t][0].x, expect[t].lonFirst.x);
    EXPECT_EQ(ticks[t][0].y, expect[t].lonFirst.y);
    EXPECT_EQ(ticks[t][expect[t].cell].x, expect[t].latFirst.x);
    EXPECT_EQ(ticks[t][expect[t].cell].y, expect[t].latFirst.y);
  }
  EXPECT_EQ(AppState.readPhase, 1);
}

// The host's other layout fails to read, which flips the phase to the one
// that reads it; the phase then stays while reads succeed.
TEST_F(TickTest, readsSucceedAfterOneFailedTickFlipsThePhase) {
  for (const char* layout : {"a", "b"}) {
    for (int n : {4, 6}) {  // with and without ClearType
      SCOPED_TRACE(std::string(layout) + " mode " + std::to_string(n));
      showHost(n, u"139°44′28.86", u"35°41′22.12");
      host::hostState().layout = layout;
      host::paintHostScreen();
      int wrongPhase = std::string(layout) == "b" ? 0 : 1;
      AppState.readPhase = wrongPhase;
      inTool([&] {
        monitorTick();
        EXPECT_EQ(label(), u"before");
        EXPECT_EQ(AppState.readPhase, 1 - wrongPhase);
        monitorTick();
        EXPECT_EQ(label(), u"503068860,128482120");
        monitorTick();
        EXPECT_EQ(AppState.readPhase, 1 - wrongPhase);
      });
    }
  }
}

TEST_F(TickTest, datumChangeTakesEffectOnTheNextTick) {
  showHost(1, u"139°43′20.00", u"35°33′20.00");
  inTool([&] {
    monitorTick();
    EXPECT_EQ(label(), u"503000000,128000000");
    dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 1);
    monitorTick();
    EXPECT_EQ(label(), u"503011520,127988337");
    dev::registrySetDword(HKEY_CURRENT_USER, HOST_KEY, u"LATWORLD", 2);
    monitorTick();
    EXPECT_EQ(label(), u"503000000,128000000");
  });
}

// A tick that starts while one runs is skipped whole: it takes no device
// context and reads nothing, and the running tick keeps its own.
TEST_F(TickTest, nestedTickIsSkipped) {
  showHost(1, u"139°44′28.86", u"35°41′22.12");
  int nestedRunning = -1;
  HDC outerDc = nullptr;
  uint64_t readsInNested = 0;
  bool nested = false;
  inTool([&] {
    dev::setGetPixelObserver([&](HDC dc, int, int) {
      if (nested) return;
      nested = true;
      outerDc = dc;
      nestedRunning = monitorTickRunning();
      uint64_t before = dev::getPixelCalls();
      monitorTick();
      readsInNested = dev::getPixelCalls() - before;
      EXPECT_EQ(AppState.targetDC, outerDc);
    });
    monitorTick();
    dev::setGetPixelObserver(nullptr);
    EXPECT_EQ(label(), u"503068860,128482120");
  });
  EXPECT_EQ(nestedRunning, 1);
  EXPECT_EQ(readsInNested, 0u);
  EXPECT_EQ(calls("GetDC"), 1u);
  EXPECT_EQ(monitorTickRunning(), 0);
  EXPECT_EQ(dev::openDCs(), 0u);
}

// The real way in: installing the hook fails inside a tick, and the box's
// modal loop keeps dispatching timer messages while it waits for the user.
TEST_F(TickTest, hookFailureBoxDoesNotLetTicksOverlap) {
  showHost(1, u"139°44′28.86", u"35°41′22.12");
  d().faults["SetWindowsHookExW"].calls = {1};
  dev::Answer ok;
  ok.match = u"キーオプション";
  ok.answer = "ok";
  ok.afterMs = 3500;
  dev::addAnswer(ok);
  static int timerMessages;
  static int maxOpenDcs;
  timerMessages = 0;
  maxOpenDcs = 0;
  runNative([&] {
    WNDPROC tickProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m != WM_TIMER) return DefWindowProcW(w, m, wp, lp);
      ++timerMessages;
      monitorTick();
      maxOpenDcs = std::max(maxOpenDcs, static_cast<int>(dev::openDCs()));
      if (timerMessages == 5) PostQuitMessage(0);
      return 0;
    };
    AppState.appInstance = d().currentProcess().instance;
    AppState.mainWindow = testsupport::makeMainWindow(
        {.className = u"TickTestMain", .proc = tickProc, .style = 0, .x = 0, .y = 0, .width = 240, .height = 320});
    AppState.coordLabel = CreateWindowExW(0, u"STATIC", u"before", WS_CHILD, 0, 0, 100, 20, AppState.mainWindow,
                                          nullptr, nullptr, nullptr);
    AppState.keyOptionEnabled = 1;
    SetTimer(AppState.mainWindow, 32612, 998, nullptr);
    dev::setGetPixelObserver([](HDC, int, int) {
      maxOpenDcs = std::max(maxOpenDcs, static_cast<int>(dev::openDCs()));
    });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    dev::setGetPixelObserver(nullptr);
    return 0;
  });
  // Three timer messages came while the box was open (its 3.5 s); they
  // ran no tick of their own. The fifth ran one again.
  EXPECT_EQ(timerMessages, 5);
  EXPECT_EQ(calls("GetDC"), 2u);
  EXPECT_NE(AppState.keyHook, nullptr);
  EXPECT_EQ(maxOpenDcs, 1);
  EXPECT_EQ(dev::openDCs(), 0u);
  EXPECT_EQ(eventsNamed("box").size(), 1u);
}

// A tick left by an exception (the device stopping inside a box) does not
// leave the guard set.
TEST_F(TickTest, guardIsClearedWhenATickIsLeftEarly) {
  showHost(1, u"139°44′28.86", u"35°41′22.12");
  dev::setGetPixelObserver([](HDC, int, int) { throw std::runtime_error("stop"); });
  EXPECT_THROW(monitorTick(), std::runtime_error);
  dev::setGetPixelObserver(nullptr);
  EXPECT_EQ(monitorTickRunning(), 0);
}

}  // namespace
