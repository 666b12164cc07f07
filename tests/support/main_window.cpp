// main_window.cpp - a test program's class and window.
#include "main_window.h"

namespace testsupport {

HWND makeMainWindow(const MainWindowSpec& spec) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = spec.proc;
  wc.hInstance = spec.instance;
  wc.hbrBackground = spec.background;
  wc.lpszClassName = spec.className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, spec.className, spec.title, spec.style, spec.x, spec.y, spec.width, spec.height,
                         spec.parent, nullptr, spec.instance, nullptr);
}

}  // namespace testsupport
