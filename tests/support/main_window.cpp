// main_window.cpp - a test program's class and window.
#include "main_window.h"

namespace testsupport {

// Registers the class and makes one window of it under the same instance. RegisterClassW's result
// is not read, so a repeat call with the same class name still reaches CreateWindowExW.
HWND makeMainWindow(const MainWindowOptions& options) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = options.proc;
  wc.hInstance = options.instance;
  wc.hbrBackground = options.background;
  wc.lpszClassName = options.className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, options.className, options.title, options.style, options.x, options.y, options.width, options.height,
                         options.parent, nullptr, options.instance, nullptr);
}

}  // namespace testsupport
