// control_util.h - small helpers shared by the system controls of
// device/controls/: the control's scale, rectangle arithmetic, painting a
// frame, whether a window belongs to a native program, notifications to the
// parent and the `ignored` event of refused input.
#ifndef VTALARM_DEVICE_CONTROLS_CONTROL_UTIL_H
#define VTALARM_DEVICE_CONTROLS_CONTROL_UTIL_H

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/device.h"

namespace dev {

// 1 on screens narrower than 480 pixels, 2 on wider ones.
inline int controlScale() { return device().config.screenWidth >= 480 ? 2 : 1; }

inline RECT intersectRect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

inline bool rectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// A one-pixel frame just inside r, clipped to clip.
void frameScreenRect(const RECT& clip, const RECT& r, COLORREF colour);

// True when the window belongs to a running native program (the tool).
bool ownedByNativeProgram(HWND window);

// Sends WM_COMMAND(MAKEWPARAM(id, code), window) to the control's parent.
void notifyParent(HWND control, WORD code);

// Emits `ignored` {"input": input, "reason": reason, ...extra} for user
// input the device refused, and gives false.
bool ignoreInput(const std::string& input, const std::string& reason, Json extra = Json::object());

// Why a top-level window (and its controls) cannot take a tap now, or ""
// when it can: the window is gone or hidden, not in front, or disabled by
// an open modal box.
std::string inputRefusal(HWND window);

// The class procedures, registered by registerControlClasses().
LRESULT CALLBACK listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace dev

#endif
