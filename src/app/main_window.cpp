// main_window.cpp - the main window, hub of the program: creation of the
// controls, the menu bar and the monitor timer; layout by the screen size;
// activation; menu commands and list notifications; the timer tick; the
// teardown. Also the point list's key subclass, the two launchers (the
// companion search application and the manual page) and the exit question.
#include "app/main_window.h"

#include <stdio.h>
#include <string.h>

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/monitor_tick.h"
#include "app/paths.h"
#include "host_control/key_option.h"
#include "points/point_file.h"
#include "points/selection.h"
#include "resources/resource.h"
#include "tracklog/track_log.h"

// The list's own procedure is kept while listKeyProc stands in for it.
static WNDPROC replaceWindowProc(HWND window, WNDPROC proc) {
  return (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)proc);
}

static HWND createControl(LPCWSTR className, LPCWSTR text, DWORD style, int x, int y, int width, int height,
                          HWND parent, int id, HINSTANCE instance) {
  int s = AppState.scale;
  return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x * s, y * s, width * s, height * s,
                         parent, (HMENU)(UINT_PTR)id, instance, NULL);
}

static void createMenuBar(HWND window) {
  SHMENUBARINFO info;
  memset(&info, 0, sizeof(info));
  info.cbSize = MENU_BAR_INFO_SIZE;
  info.hwndParent = window;
  info.dwFlags = 0;
  info.nToolBarId = IDR_MENU;
  info.hInstRes = AppState.appInstance;
  info.nBmpId = 0;
  info.cBmpImages = 0;
  info.clrBk = 0;
  // A failure is not detected: the handles stay null and the check-mark
  // calls then have no effect.
  SHCreateMenuBar(&info);
  AppState.menuBar = info.hwndMB;
  AppState.menuHandle = (HMENU)SendMessageW(AppState.menuBar, SHCMBM_GETSUBMENU, 0, IDM_MENU_BUTTON);
}

static LRESULT createMainWindow(HWND window, const CREATESTRUCTW* creation) {
  // 1. Whether the system draws ClearType text (read by the glyph reader).
  HKEY key = NULL;
  LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, CLEARTYPE_KEY, 0, KEY_READ, &key);
  AppState.clearTypeKeyMissing = opened;
  if (opened == ERROR_SUCCESS) RegCloseKey(key);
  // 2 and 3. Monitor timer; the window.
  SetTimer(window, MONITOR_TIMER_ID, MONITOR_PERIOD_MS, NULL);
  AppState.mainWindow = window;
  // 4. The point list, subclassed for the Enter key.
  HINSTANCE instance = creation->hInstance;
  AppState.pointList = createControl(TEXT("LISTBOX"), NULL, WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                                     5, 45, 230, 210, window, IDC_POINT_LIST, instance);
  AppState.savedListProc = replaceWindowProc(AppState.pointList, listKeyProc);
  // 5 and 6. The labels; the coordinate label lies over the list's top edge.
  AppState.coordLabel =
      createControl(TEXT("STATIC"), TEXT("*,*"), SS_RIGHT, 80, 45, 150, 20, window, IDC_COORD_LABEL, instance);
  AppState.fileLabel = createControl(TEXT("STATIC"), TEXT("-"), 0, 5, 10, 230, 30, window, IDC_FILE_LABEL, instance);
  AppState.folderLabel = createControl(TEXT("STATIC"), AppState.logFolder, SS_RIGHT, 0, 252, 240, 15, window,
                                       IDC_FOLDER_LABEL, instance);
  SetWindowTextW(AppState.coordLabel, TEXT("******,******"));
  // 7 and 8. Menu bar and the drop-down of its second button.
  createMenuBar(window);
  // 9. Without the companion search application its item stays grey.
  if (!findSearchApp()) EnableMenuItem(AppState.menuHandle, IDM_SEARCH_APP, MF_BYCOMMAND | MF_GRAYED);
  return 0;
}

// Lays the controls out for the screen (not the client area); the
// coordinate label keeps its place and the file label its y of 10.
static void layOutControls(void) {
  int s = AppState.scale;
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  AppState.screenWidth = width;
  AppState.screenHeight = height;
  MoveWindow(AppState.pointList, 5 * s, 45 * s, width - 10 * s, height - 115 * s, TRUE);
  MoveWindow(AppState.folderLabel, 0, height - 68 * s, width, 15 * s, TRUE);
  MoveWindow(AppState.fileLabel, 5 * s, 10, width - 10 * s, 30 * s, TRUE);
}

// Switches an option flag and its check mark together.
static void toggleOption(int* option, UINT command) {
  if (*option == 0) {
    CheckMenuItem(AppState.menuHandle, command, MF_BYCOMMAND | MF_CHECKED);
    *option = 1;
  } else {
    CheckMenuItem(AppState.menuHandle, command, MF_BYCOMMAND | MF_UNCHECKED);
    *option = 0;
  }
}

// Gives 1 when the command was handled here.
static int runCommand(WORD command, WORD notification) {
  switch (command) {
    case IDC_POINT_LIST:
      showSelectedCoordinates();
      if (notification == LBN_DBLCLK) offerSelectedPoint();
      return 1;
    case IDM_START_HOST: startHost(0, 0, 2); return 1;
    case IDM_OPEN: openPointFile(); return 1;
    case IDM_EXIT: confirmExit(); return 1;
    case IDM_SEARCH_APP: runSearchApp(); return 1;
    case IDM_ALARM_SOUND: toggleOption(&AppState.alarmSoundEnabled, IDM_ALARM_SOUND); return 1;
    case IDM_TRACK_LOG: toggleTrackLog(); return 1;
    case IDM_KEY_OPTION: toggleOption(&AppState.keyOptionEnabled, IDM_KEY_OPTION); return 1;
    case IDM_POWER_OPTION: toggleOption(&AppState.powerOptionEnabled, IDM_POWER_OPTION); return 1;
    case IDM_MANUAL: openManual(); return 1;
    default: return 0;
  }
}

// Also runs for a WM_DESTROY of the window's real destruction; running it
// twice does no harm.
static void tearDown(HWND window) {
  replaceWindowProc(AppState.pointList, AppState.savedListProc);
  removeKeyHook();
  KillTimer(window, MONITOR_TIMER_ID);
  DestroyWindow(AppState.menuBar);
  PostQuitMessage(0);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return createMainWindow(window, (const CREATESTRUCTW*)lParam);
    case WM_SIZE: layOutControls(); return 0;
    case WM_ACTIVATE: SetFocus(AppState.pointList); return 0;
    case WM_COMMAND:
      if (runCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    case WM_TIMER: monitorTick(); return 0;
    case WM_DESTROY: tearDown(window); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK listKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    offerSelectedPoint();
    return 0;
  }
  return CallWindowProcW(AppState.savedListProc, window, message, wParam, lParam);
}

int findSearchApp(void) {
  WCHAR folder[MAX_PATH];
  AppState.searchAppPath[0] = 0;
  // A path too long for its field is refused: the application counts as
  // missing.
  if (!findExeFolder(folder, MAX_PATH)) return 0;
  if (!joinFolderFile(AppState.searchAppPath, TEXT_FIELD_UNITS, folder, SEARCH_APP_FILE)) return 0;
  FILE* file = _wfopen(AppState.searchAppPath, TEXT("rb"));
  if (!file) return 0;
  fclose(file);
  return 1;
}

// Starts an application; the handles of the new process are closed at
// once. A failure is silent.
static void startApplication(LPCWSTR application, LPWSTR commandLine) {
  STARTUPINFOW startup;
  memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);  // 68 on the device
  PROCESS_INFORMATION started;
  memset(&started, 0, sizeof(started));
  if (!CreateProcessW(application, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) return;
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
}

void runSearchApp(void) { startApplication(AppState.searchAppPath, NULL); }

void openManual(void) {
  WCHAR page[MAX_PATH];
  DWORD length = GetModuleFileNameW(NULL, page, MAX_PATH);
  // Only the last three characters are replaced: X.exe and X.EXE both
  // give X.htm.
  if (length < 3 || length >= MAX_PATH) return;
  wcscpy(page + length - 3, MANUAL_EXTENSION);
  startApplication(BROWSER_APP, page);
}

void confirmExit(void) {
  if (MessageBoxW(AppState.mainWindow, EXIT_QUESTION, APP_CAPTION, MB_YESNO) == IDYES)
    PostMessageW(AppState.mainWindow, WM_DESTROY, 0, 0);
}
