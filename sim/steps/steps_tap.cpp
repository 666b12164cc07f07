// steps_tap.cpp - the stylus on the screen:
//   `tap` {"x", "y"}                 a tap at that screen pixel
//   `tap` {"x", "y", "double": true} the second tap of a double tap there
// The tap goes to the window under the point: the topmost visible
// top-level window holding it, then down through its visible children
// (the one made last lies on top). That window gets WM_LBUTTONDOWN and
// WM_LBUTTONUP (WM_LBUTTONDBLCLK and WM_LBUTTONUP for a second tap) in its
// own client coordinates through its message queue, as the platform's
// stylus driver delivers them. Every tap is the event `input` {"input":
// "tap", "x", "y"}; a tap on no window, or on one that cannot take input (a
// modal box is open, the program is not in front), is the event `ignored`.
#include <windows.h>

#include "controls/control_util.h"
#include "core/device.h"
#include "gdi/screen.h"
#include "run/run.h"
#include "steps/steps.h"
#include "user/window_manager.h"

namespace sim {

namespace {

bool holds(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

HWND windowAt(int x, int y) {
  dev::Device& d = dev::device();
  HWND found = nullptr;
  for (HWND h : d.zOrder) {
    dev::Window* w = d.window(h);
    if (w && w->visible && holds(dev::screenRectOf(h), x, y)) {
      found = h;
      break;
    }
  }
  while (found) {
    HWND child = nullptr;
    for (auto& [v, w] : d.windows)  // in order of creation
      if (!w->destroyed && w->visible && w->parent == found && holds(dev::screenRectOf(w->handle), x, y))
        child = w->handle;
    if (!child) break;
    found = child;
  }
  return found;
}

void checkTap(const Json& v, const std::string& place, Checker& c) {
  if (!v.is_object()) {
    c.problem(place, "expected {\"x\", \"y\"}, got " + describeJson(v));
    return;
  }
  c.onlyKeys(v, place, {"x", "y", "double"});
  if (const Json* x = c.member(v, place, "x", true)) c.isInteger(*x, place + ".x", 0, MAX_SCREEN_SIDE - 1);
  if (const Json* y = c.member(v, place, "y", true)) c.isInteger(*y, place + ".y", 0, MAX_SCREEN_SIDE - 1);
  if (const Json* twice = c.member(v, place, "double", false))
    if (!twice->is_boolean()) c.problem(place + ".double", "expected true or false, got " + describeJson(*twice));
}

void tap(const Step& step, Run&) {
  int x = step.value["x"].get<int>(), y = step.value["y"].get<int>();
  bool second = step.value.value("double", false);
  dev::Json what = {{"x", x}, {"y", y}};
  if (second) what["double"] = true;
  dev::Json e = {{"input", "tap"}};
  for (auto& [k, v] : what.items()) e[k] = v;
  dev::device().emit("input", e);
  HWND target = windowAt(x, y);
  if (!target) {
    dev::ignoreInput("tap", "no window lies there", what);
    return;
  }
  std::string refusal = dev::inputRefusal(target);
  if (!refusal.empty()) {
    dev::ignoreInput("tap", refusal, what);
    return;
  }
  RECT r = dev::screenRectOf(target);
  LPARAM at = MAKELPARAM(x - r.left, y - r.top);
  PostMessageW(target, second ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(target, WM_LBUTTONUP, 0, at);
}

}  // namespace

void addTapSteps(std::vector<StepKind>& table) { table.push_back({"tap", checkTap, tap}); }

}  // namespace sim
