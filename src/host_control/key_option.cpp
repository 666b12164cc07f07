// key_option.cpp - the key option: a low-level keyboard hook that turns the
// direction pad into steps of the host's zoom bar (Up, Down, on key-down)
// and two of the host's menu commands (Left, Right, on key-up), and the
// installing and removing of that hook with their failure messages.
//
// The hook procedure runs on the user-interface thread while it takes
// messages; it only posts to the host, plays a sound and reads the zoom
// bar's pixels. It may run while a tick waits in one of the failure boxes
// below, so the knob scan keeps the suspended tick's device context: see
// findZoomKnob.
#include "host_control/key_option.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/monitor_tick.h"
#include "host/host_ids.h"

#define KEY_CONSUMED 1
#define ZOOM_UP 0
#define ZOOM_DOWN 1
#define ZOOM_COLUMN_OFFSET 10          // the knob's column, right of the bar's left edge
#define STATUS_TAP_POSITION 0x00050005 // x 5, y 5 in the status window
#define KEY_SOUND TEXT("\\Windows\\Infbeg.wav")
#define HOOK_INSTALL_FAILED_TEXT TEXT("キーオプション有効に失敗しました")
#define HOOK_REMOVE_FAILED_TEXT TEXT("エラー：フック解除失敗")

/* Zoom step in pixels by screen height; every other height steps 10. */
static int zoomStepSize(int screenHeight) {
  switch (screenHeight) {
    case 240: return 7;
    case 480: return 14;
    case 640: return 21;
    case 800: return 28;
    default: return 10;
  }
}

static void reportHookFailure(LPCWSTR text) {
  SetForegroundWindow(AppState.mainWindow);
  MessageBoxW(AppState.mainWindow, text, APP_CAPTION, MB_OK);
}

void installKeyHook(void) {
  if (AppState.keyHook != NULL) return;
  AppState.keyHook = SetWindowsHookExW(WH_KEYBOARD_LL, keyHookProc, AppState.appInstance, 0);
  if (AppState.keyHook == NULL) reportHookFailure(HOOK_INSTALL_FAILED_TEXT);
}

void removeKeyHook(void) {
  if (AppState.keyHook == NULL) return;
  if (UnhookWindowsHookEx(AppState.keyHook)) {
    AppState.keyHook = NULL;
    return;
  }
  // The handle stays, so the next removal tries again.
  reportHookFailure(HOOK_REMOVE_FAILED_TEXT);
}

static void postTap(HWND window, LPARAM position) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, position);
  PostMessageW(window, WM_LBUTTONUP, 0, position);
}

static void sendHostCommand(int command) {
  HWND host = FindWindowW(HOST_MAIN_CLASS, NULL);
  if (host != NULL) PostMessageW(host, WM_COMMAND, (WPARAM)command, 0);
}

static void playKeySound(void) { PlaySoundW(KEY_SOUND, NULL, SND_ASYNC); }

LRESULT CALLBACK keyHookProc(int code, WPARAM message, LPARAM event) {
  const KBDLLHOOKSTRUCT* key = (const KBDLLHOOKSTRUCT*)event;
  if (code < 0 || key == NULL) return CallNextHookEx(AppState.keyHook, code, message, event);
  if (message == WM_KEYDOWN) {
    if (key->vkCode == VK_UP) {
      stepZoom(ZOOM_UP);
      return KEY_CONSUMED;
    }
    if (key->vkCode == VK_DOWN) {
      stepZoom(ZOOM_DOWN);
      return KEY_CONSUMED;
    }
  } else if (message == WM_KEYUP) {
    if (key->vkCode == VK_LEFT) {
      sendHostCommand(AppState.hostEdition == 1 ? HOST_CMD_LEFT_EDITION1 : HOST_CMD_LEFT_OTHER);
      HWND status = FindWindowW(HOST_STATUS_CLASS, NULL);
      if (status != NULL) postTap(status, STATUS_TAP_POSITION);
      playKeySound();
      return KEY_CONSUMED;
    }
    if (key->vkCode == VK_RIGHT) {
      sendHostCommand(AppState.hostEdition == 1 ? HOST_CMD_RIGHT_EDITION1 : HOST_CMD_RIGHT_OTHER);
      playKeySound();
      return KEY_CONSUMED;
    }
  }
  return CallNextHookEx(AppState.keyHook, code, message, event);
}

/* The row arithmetic is done in 64 bits: the bar's rectangle is whatever
 * the host's window reports, and its edges plus or minus a step must not
 * overflow. The tap carries the low 16 bits of each coordinate. */
void stepZoom(int direction) {
  if (AppState.currentLon == 0 || AppState.currentLat == 0) return;
  long long knob = findZoomKnob();
  long long step = zoomStepSize(AppState.screenHeight);
  long long row = knob - AppState.zoomBarRect.top;
  long long y;
  if (direction == ZOOM_UP) {
    y = row - step;
    if (y <= 0) y = 0;
  } else {
    // The bound is the bar's bottom edge as a screen row, not its height.
    y = row + step;
    if (y >= AppState.zoomBarRect.bottom) y = AppState.zoomBarRect.bottom;
  }
  HWND bar = FindWindowW(HOST_ZOOM_CLASS, NULL);
  if (bar == NULL) return;
  postTap(bar, MAKELPARAM(AppState.zoomBarX, (int)(y & 0xFFFF)));
}

static int isKnobColour(COLORREF colour) { return colour == HOST_KNOB_WHITE || colour == HOST_KNOB_WHITE_565; }

/* The scan takes the active window's device context into targetWindow and
 * targetDC and releases it. When a tick is suspended in a failure box (the
 * hook procedure runs while the box takes messages), the fields are given
 * back to that tick afterwards, so that it goes on with, and at its end
 * releases, its own device context. */
int findZoomKnob(void) {
  int tickSuspended = monitorTickRunning();
  HWND tickWindow = AppState.targetWindow;
  HDC tickDC = AppState.targetDC;
  AppState.targetWindow = GetActiveWindow();
  AppState.targetDC = GetDC(AppState.targetWindow);
  RECT barRect;
  HWND bar = FindWindowW(HOST_ZOOM_CLASS, NULL);
  if (bar != NULL && GetWindowRect(bar, &barRect)) AppState.zoomBarRect = barRect;
  AppState.zoomBarX = (int)((long long)AppState.zoomBarRect.left + ZOOM_COLUMN_OFFSET);
  // 0 means "not found yet", so a match in screen row 0 does not count;
  // every row is read, the bar's last one excepted.
  LONG knob = 0;
  for (LONG y = AppState.zoomBarRect.top; y + 1 < AppState.zoomBarRect.bottom; ++y) {
    if (isKnobColour(GetPixel(AppState.targetDC, AppState.zoomBarX, y)) && knob == 0) knob = y;
  }
  ReleaseDC(AppState.targetWindow, AppState.targetDC);
  if (tickSuspended) {
    AppState.targetWindow = tickWindow;
    AppState.targetDC = tickDC;
  }
  if (knob != 0) return knob;
  return (int)((long long)AppState.zoomBarRect.bottom - 1);
}
