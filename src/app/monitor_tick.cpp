// monitor_tick.cpp - the monitor tick: the per-second stages in their order.
//
// Re-entry: the only way a tick can start while another is running is a
// timer message dispatched by the modal loop of a keyboard-hook failure box
// that the key option shows from inside the first tick. Such a nested tick
// is skipped entirely: none of its stages runs, so the suspended tick's
// targetWindow, targetDC, position and read phase stay as they are, and no
// second box can pile up on the first. The timer keeps running, so ticks
// resume with the next timer message after the box is closed. The flag is
// cleared by a guard object, so a tick left early (the simulated device
// stopping inside the box) does not leave it set.
//
// The tick also keeps its own copy of the window and device context it
// took and releases exactly those, whatever happened to the AppState
// fields meanwhile.
#include "app/monitor_tick.h"

#include "alarm/banner.h"
#include "alarm/proximity.h"
#include "app/app_state.h"
#include "host_control/key_option.h"
#include "host_control/power_watch.h"
#include "position/datum.h"
#include "position/glyph_reader.h"
#include "position/screen_probes.h"
#include "tracklog/track_log.h"

namespace {

const int LABEL_UNITS = 32;  // two signed 32-bit numbers, a comma, a terminator
const WORD WORLD_DATUM = 1;

int g_tickRunning = 0;

struct TickRunningGuard {
  TickRunningGuard() { g_tickRunning = 1; }
  ~TickRunningGuard() { g_tickRunning = 0; }
  TickRunningGuard(const TickRunningGuard&) = delete;
  TickRunningGuard& operator=(const TickRunningGuard&) = delete;
};

void readCurrentPosition(void) {
  if (AppState.scale == 1) {
    AppState.currentLon = readCoordinate(35, 30);
    AppState.currentLat = readCoordinate(38, 42);
  } else {
    int p = AppState.readPhase;
    AppState.currentLon = readCoordinate(68, 60 + p);
    AppState.currentLat = readCoordinate(72 + p, 76 + 3 * p);
  }
}

// With the option on, the hook is wanted while the host's bottom bar is in
// place.
void switchKeyOption(void) {
  if (AppState.keyOptionEnabled != 1) return;
  if (bottomBarMissing() == 1) {
    if (AppState.keyHook) removeKeyHook();
  } else if (!AppState.keyHook) {
    installKeyHook();
  }
}

void showCoordinates(void) {
  WCHAR text[LABEL_UNITS];
  wsprintfW(text, TEXT("%d,%d"), AppState.currentLon, AppState.currentLat);
  SetWindowTextW(AppState.coordLabel, text);
}

void runSuccessStages(void) {
  if (readDatumFlag() == WORLD_DATUM) convertToTokyoDatum();
  switchKeyOption();
  showCoordinates();
  evaluateProximity();
  drawAlertBanner();
  if (AppState.trackLogEnabled == 1 && indicatorLit()) writeTrackLogLine();
}

void runFailureStages(void) {
  AppState.readPhase = AppState.readPhase == 0 ? 1 : 0;
  if (AppState.keyHook) removeKeyHook();
}

}  // namespace

int monitorTickRunning(void) { return g_tickRunning; }

int tickSucceeded(void) { return AppState.currentLon != 0 && AppState.currentLat != 0; }

void monitorTick(void) {
  if (g_tickRunning) return;
  TickRunningGuard running;
  if (AppState.powerOptionEnabled == 1) powerWatch();
  HWND window = GetActiveWindow();
  HDC dc = GetDC(window);
  AppState.targetWindow = window;
  AppState.targetDC = dc;
  readCurrentPosition();
  if (tickSucceeded()) runSuccessStages();
  else runFailureStages();
  ReleaseDC(window, dc);
}
