// host_zoom.cpp - the stand-in host's zoom bar and status window, and the
// commands its main window receives.
//
// Both are top-level windows of the host owned by its main window, found
// by class name as the tool finds them (host_contract.h). They
// are never shown as windows of their own: the zoom bar is painted as part
// of the host's screen (paintZoomBar), and the status window only takes
// taps. The bar is a dark strip at `zoomBar.rect` with its knob, a block
// KNOB_ROWS tall in `knobColour`, whose top row is `knobRow` and which
// covers the column rect.left + 10 that the tool scans. A tap on the bar
// (WM_LBUTTONDOWN, y in the high word counted from the bar's top) moves the
// knob's top to that row, kept within the bar, and repaints it.
//
// Without a configured rectangle the bar stands near the right edge of the
// screen, its knob in the middle.
#include <algorithm>

#include "gdi/screen.h"
#include "programs/host/host.h"
#include "programs/host/host_colours.h"
#include "programs/host/host_contract.h"
#include "user/window_manager.h"

namespace host {

namespace {

using namespace hostcontract;

struct ZoomWindows {
  DWORD pid = 0;  // the host process the windows belong to
  HWND bar = nullptr;
  HWND status = nullptr;
  bool statusPressed = false;
};

ZoomWindows& windows() { return dev::device().state<ZoomWindows>(); }

RECT defaultBarRect() { return defaultZoomRect(dev::screenWidth()); }

bool emptyRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

int middleRow(const RECT& r) { return static_cast<int>((static_cast<int64_t>(r.top) + r.bottom) / 2); }

bool hostInFront() {
  HWND main = hostState().mainWindow;
  return main && dev::device().foreground == main;
}

void repaintBarIfShown() {
  if (hostInFront()) paintZoomBar();
}

LRESULT CALLBACK zoomProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    ZoomBar& bar = hostState().zoomBar;
    int64_t height = static_cast<int64_t>(bar.rect.bottom) - bar.rect.top;
    int64_t y = std::clamp<int64_t>(static_cast<SHORT>(HIWORD(lParam)), 0, std::max<int64_t>(height - 1, 0));
    bar.knobRow = static_cast<int>(bar.rect.top + y);
    repaintBarIfShown();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK statusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    windows().statusPressed = true;
    return 0;
  }
  if (message == WM_LBUTTONUP) {
    if (windows().statusPressed)
      hostState().statusTaps.push_back(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    windows().statusPressed = false;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void registerClass(const char16_t* name, WNDPROC proc, HINSTANCE instance) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = proc;
  cls.hInstance = instance;
  cls.lpszClassName = name;
  RegisterClassW(&cls);  // a second registration in the same process fails harmlessly
}

HWND createHidden(const char16_t* cls, const RECT& r, HWND owner) {
  return CreateWindowExW(0, cls, u"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, nullptr,
                         nullptr, nullptr);
}

// Makes the bar's window match hostState().zoomBar, as the host process.
void syncBarWindow() {
  ZoomWindows& zw = windows();
  dev::Process* hostProcess = dev::device().process(zw.pid);
  if (!hostProcess || !hostProcess->running) return;
  dev::asProcess(hostProcess, [&] {
    ZoomBar& bar = hostState().zoomBar;
    bool exists = dev::device().window(zw.bar) != nullptr;
    if (!bar.present) {
      if (exists) DestroyWindow(zw.bar);
      zw.bar = nullptr;
    } else if (!exists) {
      zw.bar = createHidden(ZOOM_CLASS, bar.rect, hostState().mainWindow);
    } else {
      MoveWindow(zw.bar, bar.rect.left, bar.rect.top, bar.rect.right - bar.rect.left, bar.rect.bottom - bar.rect.top,
                 FALSE);
    }
  });
}

}  // namespace

void hostZoomCreate(HWND mainWindow) {
  dev::Device& d = dev::device();
  ZoomWindows& zw = windows();
  zw = ZoomWindows{};
  zw.pid = d.currentProcess().pid;
  HINSTANCE instance = d.currentProcess().instance;
  registerClass(ZOOM_CLASS, zoomProc, instance);
  registerClass(STATUS_CLASS, statusProc, instance);
  ZoomBar& bar = hostState().zoomBar;
  if (emptyRect(bar.rect)) {
    bar.rect = defaultBarRect();
    if (bar.knobRow < 0) bar.knobRow = middleRow(bar.rect);
  }
  if (bar.present) zw.bar = createHidden(ZOOM_CLASS, bar.rect, mainWindow);
  zw.status = createHidden(STATUS_CLASS, statusRect(screenScale(dev::screenWidth())), mainWindow);
}

void paintZoomBar() {
  const ZoomBar& bar = hostState().zoomBar;
  if (!bar.present || !dev::device().window(windows().bar)) return;
  const RECT& r = bar.rect;
  dev::fillScreenRect(r, hostcolours::ZOOM_BAR);
  int64_t column = static_cast<int64_t>(r.left) + KNOB_COLUMN;
  auto clampLong = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // A thin track down the middle of the knob's column, not in a knob colour.
  dev::fillScreenRect(r, RECT{clampLong(column), r.top, clampLong(column + 1), r.bottom}, hostcolours::ZOOM_TRACK);
  if (bar.knobRow < 0) return;
  RECT knob{clampLong(column - KNOB_HALF_WIDTH), bar.knobRow, clampLong(column + KNOB_HALF_WIDTH + 1),
            clampLong(static_cast<int64_t>(bar.knobRow) + KNOB_ROWS)};
  // The knob stays within the bar's rows; its columns may reach past a
  // narrow bar so that the scanned column always holds it.
  RECT rows{knob.left, r.top, knob.right, r.bottom};
  dev::fillScreenRect(rows, knob, bar.knobColour);
}

void configureZoomBar(const dev::Json& value) {
  ZoomBar& bar = hostState().zoomBar;
  if (value.is_null()) {
    bar.present = false;
  } else {
    bar.present = value.value("present", true);
    if (value.contains("rect")) {
      const dev::Json& r = value["rect"];
      bar.rect = RECT{r[0].get<LONG>(), r[1].get<LONG>(), r[2].get<LONG>(), r[3].get<LONG>()};
    } else if (emptyRect(bar.rect)) {
      bar.rect = defaultBarRect();
    }
    if (!value.contains("knobRow")) {
      if (bar.knobRow < 0 || value.contains("rect")) bar.knobRow = middleRow(bar.rect);
    } else {
      bar.knobRow = value["knobRow"].is_null() ? -1 : value["knobRow"].get<int>();
    }
    if (value.contains("knobColour")) {
      const dev::Json& c = value["knobColour"];
      if (c.is_string()) bar.knobColour = c.get<std::string>() == "white565" ? hostcolours::KNOB_WHITE_565 : hostcolours::KNOB_WHITE;
      else bar.knobColour = c.get<COLORREF>();
    }
  }
  syncBarWindow();
  repaintHost();
}

void hostCommand(WPARAM command) { hostState().commands.push_back(command); }

}  // namespace host
