// companion_window.cpp - the one window of a companion program (search
// application, browser): white, a title strip along the top, lines of text
// below it, covering the screen below the shell's task bar. WM_CLOSE
// destroys it and its process ends.
#include <memory>

#include "controls/control_util.h"
#include "gdi/screen.h"
#include "gdi/text.h"
#include "programs/companions.h"
#include "user/window_manager.h"

namespace dev {

namespace {

constexpr int TITLE_HEIGHT = 26;  // at scale 1
constexpr int MARGIN = 4;         // at scale 1
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF BLACK = 0x000000;
constexpr COLORREF TITLE_COLOUR = 0x800000;  // navy

struct CompanionState {
  std::u16string title;
  std::vector<std::u16string> lines;
};

void paintCompanion(HWND h) {
  PAINTSTRUCT ps;
  if (!BeginPaint(h, &ps)) return;
  auto state = std::static_pointer_cast<CompanionState>(device().currentProcess().programState);
  RECT clip = visibleClientRect(h);
  RECT box = clientScreenRect(h);
  int scale = controlScale();
  int textHeight = defaultTextHeight();
  fillScreenRect(clip, box, WHITE);
  RECT title{box.left, box.top, box.right, box.top + TITLE_HEIGHT * scale};
  fillScreenRect(clip, title, TITLE_COLOUR);
  if (state) {
    RECT titleText{title.left + MARGIN * scale, title.top, title.right, title.bottom};
    drawScreenText(clip, titleText, state->title, textHeight, WHITE, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    LONG y = title.bottom + MARGIN * scale;
    for (const std::u16string& line : state->lines) {
      RECT r{box.left + MARGIN * scale, y, box.right - MARGIN * scale, y + textHeight};
      drawScreenText(clip, r, line, textHeight, BLACK, DT_LEFT | DT_TOP | DT_SINGLELINE);
      y += textHeight + scale;
    }
  }
  EndPaint(h, &ps);
}

LRESULT CALLBACK companionProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paintCompanion(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

HWND openCompanionWindow(const std::u16string& windowClass, const std::u16string& title,
                         const std::vector<std::u16string>& lines) {
  Process& self = device().currentProcess();
  auto state = std::make_shared<CompanionState>();
  state->title = title;
  state->lines = lines;
  self.programState = state;
  WNDCLASSW cls{};
  cls.lpfnWndProc = companionProc;
  cls.hInstance = self.instance;
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = windowClass.c_str();
  RegisterClassW(&cls);  // one class per process; a second window reuses it
  // Below the shell's task bar, down to the bottom edge (over the menu bar
  // of the program behind it).
  int top = shellBarHeight();
  return CreateWindowExW(0, windowClass.c_str(), title.c_str(), WS_VISIBLE, 0, top, device().config.screenWidth,
                         device().config.screenHeight - top, nullptr, nullptr, self.instance, nullptr);
}

}  // namespace dev
