// host_main.cpp - the Win32 stand-in host map application: a borderless
// window of the host's main class over the whole screen, with two hidden
// owned windows of the zoom bar's and the status window's classes, as the
// tool finds them by class. It logs, as JSON Lines to the file that
// VTALARM_HOST_LOG names, its start (command line and the destination
// values TLATV8 / TLONV8 it finds) and every message the tool posts it
// (commands, taps, WM_DESTROY). A tap on the zoom bar moves the knob's top
// to the tapped row (y counted from the bar's top, kept inside the bar);
// a posted WM_DESTROY ends the host after its close delay.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "event_line.h"
#include "host/host.h"
#include "host/host_protocol.h"
#include "programs/host/host_command_line.h"
#include "programs/host/host_contract.h"

namespace {

using namespace hostcontract;

const UINT_PTR CLOSE_TIMER = 1;

HWND mainWindow, zoomWindow, statusWindow;
bool endingForGood = false;  // our own DestroyWindow, not the tool's posted message
bool closeScheduled = false;

const char* messageName(UINT message) {
  switch (message) {
    case WM_COMMAND: return "WM_COMMAND";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_DESTROY: return "WM_DESTROY";
    default: return "other";
  }
}

void logPost(const WCHAR* cls, UINT message, WPARAM wParam, LPARAM lParam) {
  hostLog("post", {{"class", utf8(cls)},
                   {"message", messageName(message)},
                   {"wparam", static_cast<unsigned long long>(wParam)},
                   {"lparam", static_cast<long long>(lParam)}});
}

void placeZoomWindow() {
  if (!Host.zoomBar) return;
  if (Host.zoomRect.right <= Host.zoomRect.left) Host.zoomRect = defaultZoomRect();
  if (Host.knobRow < 0) Host.knobRow = (Host.zoomRect.top + Host.zoomRect.bottom) / 2;
  const RECT& r = Host.zoomRect;
  if (zoomWindow) MoveWindow(zoomWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

void repaint() {
  InvalidateRect(mainWindow, nullptr, FALSE);
  UpdateWindow(mainWindow);
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      paintHost(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      logPost(MAIN_CLASS, message, wParam, lParam);
      return 0;
    case HOST_RELOAD: {
      // A new position repaints only the read-outs, as a receiver's fix
      // does; any other change repaints the whole screen.
      HostScreen before = Host;
      readHostState(true);
      placeZoomWindow();
      before.lon = Host.lon;
      before.lat = Host.lat;
      if (memcmp(&before, &Host, sizeof Host) == 0) {
        RECT panel = readoutPanel();
        InvalidateRect(mainWindow, &panel, FALSE);
        UpdateWindow(mainWindow);
      } else {
        repaint();
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == CLOSE_TIMER) {
        KillTimer(window, CLOSE_TIMER);
        endingForGood = true;
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      if (endingForGood) {
        PostQuitMessage(0);
        return 0;
      }
      logPost(MAIN_CLASS, message, wParam, lParam);
      if (!closeScheduled && Host.closeDelayMs >= 0) {
        closeScheduled = true;
        SetTimer(window, CLOSE_TIMER, Host.closeDelayMs > 0 ? static_cast<UINT>(Host.closeDelayMs) : 1, nullptr);
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK zoomProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    logPost(ZOOM_CLASS, message, wParam, lParam);
    if (message == WM_LBUTTONDOWN) {
      LONG height = Host.zoomRect.bottom - Host.zoomRect.top;
      LONG y = static_cast<SHORT>(HIWORD(lParam));
      if (y > height - 1) y = height - 1;
      if (y < 0) y = 0;
      Host.knobRow = Host.zoomRect.top + y;
      repaint();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK statusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    logPost(STATUS_CLASS, message, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A DWORD value of the key, signed, or null when there is none.
eventlog::EventJson registryNumber(HKEY key, const WCHAR* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return nullptr;
  return static_cast<long>(value);
}

void registerClass(const WCHAR* name, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = proc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  cls.lpszClassName = name;
  RegisterClassW(&cls);
}

// The whole command line as the starter gave it: the tool passes the
// application's name apart, so the line begins with the file (the entry's
// own argument would have its first word taken for the program's name).
std::wstring argumentsOf() {
  const WCHAR* line = GetCommandLineW();
  return line ? line : L"";
}

}  // namespace

void hostLog(const std::string& event, eventlog::EventJson fields) {
  WCHAR path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(HOST_LOG_VARIABLE, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  FILE* file = _wfopen(path, L"ab");
  if (!file) return;
  WCHAR t0[32];
  ULONGLONG ms = 0;
  if (GetEnvironmentVariableW(L"VTALARM_T0", t0, 32)) ms = GetTickCount64() - _wcstoui64(t0, nullptr, 10);
  std::string line = eventlog::eventLine(eventlog::eventObject(static_cast<int64_t>(ms), event, std::move(fields)));
  fprintf(file, "%s\n", line.c_str());
  fclose(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  readHostState(false);
  std::wstring arguments = argumentsOf();
  CommandLine<std::wstring> line = parseCommandLine(arguments);
  const std::wstring& file = line.file;
  if (line.lon && line.lat) Host.lon = *line.lon, Host.lat = *line.lat;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  WCHAR exe[MAX_PATH];
  DWORD exeLength = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  eventlog::EventJson start = {{"exe", utf8(std::wstring(exe, exeLength))},
                               {"commandLine", utf8(arguments)},
                               {"file", utf8(file)},
                               {utf8(DEST_LAT_VALUE), registryNumber(key, DEST_LAT_VALUE)},
                               {utf8(DEST_LON_VALUE), registryNumber(key, DEST_LON_VALUE)}};
  if (key) RegCloseKey(key);
  WCHAR starter[16];
  if (GetEnvironmentVariableW(L"VTALARM_STARTED_BY", starter, 16)) start["startedBy"] = utf8(starter);
  hostLog("hostStart", std::move(start));

  registerClass(MAIN_CLASS, mainProc, instance);
  registerClass(ZOOM_CLASS, zoomProc, instance);
  registerClass(STATUS_CLASS, statusProc, instance);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  mainWindow = CreateWindowExW(0, MAIN_CLASS, MAIN_TITLE, WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                               instance, nullptr);
  if (!mainWindow) return 1;
  if (Host.zoomBar) {
    placeZoomWindow();
    const RECT& r = Host.zoomRect;
    zoomWindow = CreateWindowExW(0, ZOOM_CLASS, L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 mainWindow, nullptr, instance, nullptr);
  }
  RECT s = statusRect();
  statusWindow = CreateWindowExW(0, STATUS_CLASS, L"", WS_POPUP, s.left, s.top, s.right - s.left, s.bottom - s.top,
                                 mainWindow, nullptr, instance, nullptr);
  SetForegroundWindow(mainWindow);
  repaint();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
