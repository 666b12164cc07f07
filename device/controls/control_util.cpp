// control_util.cpp - registration of the system control classes and the
// helpers the controls share (frames, notifications, refused input).
#include "controls/control_util.h"

#include "controls/controls.h"
#include "gdi/screen.h"
#include "user/window_manager.h"

namespace dev {

void registerControlClasses() {
  // The list and static classes get a white background brush. The menu bar gets none, since its
  // procedure answers WM_ERASEBKGND itself and fills its whole box when painting.
  registerSystemClass(LISTBOX_CLASS, listBoxProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  registerSystemClass(STATIC_CLASS, staticProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  registerSystemClass(MENU_BAR_CLASS, menuBarProc, nullptr);
}

void frameScreenRect(const RECT& clip, const RECT& r, COLORREF colour) {
  // Without this check an empty r would still paint, as each strip below is one pixel thick
  // whatever the size of r.
  if (rectEmpty(r)) return;
  fillScreenRect(clip, RECT{r.left, r.top, r.right, r.top + 1}, colour);
  // Right and bottom are exclusive: for a bottom of 20 this fills row 19.
  fillScreenRect(clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fillScreenRect(clip, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  fillScreenRect(clip, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

bool ownedByNativeProgram(HWND window) {
  Device& d = device();
  Window* w = d.window(window);
  Process* p = w ? d.process(w->pid) : nullptr;
  return p && p->native && p->running;
}

void notifyParent(HWND control, WORD code) {
  Window* w = device().window(control);
  if (!w || !w->parent) return;
  // Sent, not posted: the parent's handler has run by the time this returns, so it may already
  // have changed the control.
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

bool ignoreInput(const std::string& input, const std::string& reason, Json extra) {
  Json fields = Json::object();
  fields["input"] = input;
  for (auto& [key, value] : extra.items()) fields[key] = value;
  // Written after the extra fields, so an extra "reason" cannot replace this one.
  fields["reason"] = reason;
  device().emit("ignored", fields);
  return false;
}

std::string inputRefusal(HWND window) {
  Device& d = device();
  Window* w = d.window(window);
  if (!w) return "the window does not exist";
  for (Window* v = w; v; v = d.window(v->parent))
    if (!v->visible) return "the window is hidden";
  Window* top = d.window(topLevelOf(window));
  // The walk starts at the top-level window itself, so the disabled check below matters only for
  // controls inside it.
  for (Window* o = top; o; o = d.window(o->owner))
    if (!o->enabled) return "a modal box is open";
  for (Window* v = w; v; v = d.window(v->parent))
    if (!v->enabled) return "the window is disabled";
  if (!top || top->handle != d.foreground) return "the program is not in front";
  return "";
}

}  // namespace dev
