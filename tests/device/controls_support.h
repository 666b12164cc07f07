// controls_support.h - helpers of the system-control tests: a main window
// that records the WM_COMMAND it gets, a message pump that runs for a
// stretch of device time, and giving the running test program resources.
#ifndef VTALARM_TESTS_DEVICE_CONTROLS_SUPPORT_H
#define VTALARM_TESTS_DEVICE_CONTROLS_SUPPORT_H

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "controls/resources.h"
#include "core/device.h"
#include "main_window.h"

namespace controlstest {

// WM_COMMAND received by the main window: (low word, high word), lParam.
struct Command {
  WORD id;
  WORD code;
  LPARAM lParam;
  bool operator==(const Command& o) const { return id == o.id && code == o.code && lParam == o.lParam; }
};

inline std::vector<Command>& commands() {
  static std::vector<Command> log;
  return log;
}

constexpr UINT STOP_PUMP = WM_APP + 1;

inline LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) commands().push_back({LOWORD(w), HIWORD(w), l});
  if (m == STOP_PUMP) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// A visible top-level window of the calling program with recordingProc.
inline HWND makeMainWindow() {
  commands().clear();
  return testsupport::makeMainWindow({.className = u"ControlsTestMain",
                                      .proc = recordingProc,
                                      .title = u"main",
                                      .background = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))});
}

// Takes and dispatches the calling program's messages for ms of device
// time (world actions due meanwhile run as well).
inline void pumpFor(HWND main, uint64_t ms) {
  dev::Device& d = dev::device();
  d.schedule(d.now() + ms, 0, "stop pump", [main] { PostMessageW(main, STOP_PUMP, 0, 0); });
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Runs fn as the world at ms from now (while the program waits).
inline void atWorld(uint64_t ms, std::function<void()> fn) {
  dev::Device& d = dev::device();
  d.schedule(d.now() + ms, 0, "test action", std::move(fn));
}

// Gives the running program (the test's native program) a resource table.
inline void giveResources(const dev::ResourceTable* table) {
  const_cast<dev::Program*>(dev::device().currentProcess().program)->resources = table;
}

}  // namespace controlstest

#endif
