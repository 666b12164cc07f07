// main_window.h - the window a test program needs: its class registered
// for the calling program and one window of it made, in one call.
//
//   HWND main = testsupport::makeMainWindow({.className = u"rec", .proc = recordingProc});
#ifndef VTALARM_TESTS_SUPPORT_MAIN_WINDOW_H
#define VTALARM_TESTS_SUPPORT_MAIN_WINDOW_H

#include <windows.h>

namespace testsupport {

struct MainWindowOptions {
  const char16_t* className = u"TestMain";
  WNDPROC proc = DefWindowProcW;
  const char16_t* title = u"";
  DWORD style = WS_VISIBLE;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  int width = CW_USEDEFAULT;
  int height = CW_USEDEFAULT;
  HWND parent = nullptr;
  HBRUSH background = nullptr;
  HINSTANCE instance = nullptr;
};

// Registers the class (a class the program already has is kept) and
// makes the window; gives its handle, null when the window was refused.
HWND makeMainWindow(const MainWindowOptions& options = {});

}  // namespace testsupport

#endif
