// ticker.cpp - the ticker test program: a window class, one window that
// shows its tick count, a 998 ms timer and the usual message loop, written
// with platform calls only (apart from emitting its events).
#include "programs/ticker.h"

#include <windows.h>

#include "kernel/processes.h"

namespace dev {

namespace {

constexpr UINT_PTR TICK_TIMER = 1;

int g_ticks = 0;  // ticks of the running ticker; one runs at a time

LRESULT CALLBACK tickerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetTimer(window, TICK_TIMER, TICKER_PERIOD_MS, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == TICK_TIMER) {
        device().emit("tick", {{"count", ++g_ticks}});
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case WM_PAINT: {
      // The count in the middle of the window, so that screenshots show it.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      WCHAR text[32];
      wsprintfW(text, u"ticks: %d", g_ticks);
      RECT client;
      GetClientRect(window, &client);
      DrawTextW(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, TICK_TIMER);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int WINAPI tickerMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  g_ticks = 0;
  WNDCLASSW cls{};
  cls.lpfnWndProc = tickerProc;
  cls.hInstance = instance;
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = TICKER_WINDOW_CLASS;
  if (!RegisterClassW(&cls)) return 1;
  HWND window = CreateWindowExW(0, TICKER_WINDOW_CLASS, u"Ticker", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

bool isTickerFile(const std::u16string& fileName) {
  std::u16string want = TICKER_FILE_NAME;
  if (fileName.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    char16_t c = fileName[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != want[i]) return false;
  }
  return true;
}

}  // namespace

void installTickerProgram() {
  Program program;
  program.name = TICKER_PROGRAM;
  program.matches = isTickerFile;
  program.entry = tickerMain;
  installProgram(std::move(program));
}

}  // namespace dev
