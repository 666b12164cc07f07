// windows.cpp - window classes and windows: creation and destruction, the
// default window procedure, subclassing, lookup, foreground, active window
// and focus, showing, moving and window text.
#include <algorithm>
#include <functional>

#include "gdi/screen.h"
#include "user/window_manager.h"
#include "controls/controls.h"

namespace dev {

int shellBarHeight() { return device().config.screenWidth >= 480 ? 52 : 26; }

// A second call under a known system name changes nothing: the first procedure and background
// stay. openBoxWindow relies on this and registers its class before each box. The pid 0 entry is
// what lets findClass offer the class to every process.
void registerSystemClass(const std::u16string& name, WNDPROC proc, HBRUSH background) {
  Device& d = device();
  for (auto& c : d.classes)
    if (c.pid == 0 && sameName(c.name, name)) return;
  WindowClass c;
  c.name = name;
  c.cls.lpfnWndProc = proc;
  c.cls.hbrBackground = background;
  c.pid = 0;
  d.classes.push_back(c);
}

// The process's own classes are searched before those of pid 0, so a program may register a name
// such as LISTBOX and get its own version. The pointer leads into the class table, so do not hold
// it across a registration.
static WindowClass* findClass(const std::u16string& name, DWORD pid) {
  Device& d = device();
  for (auto& c : d.classes)
    if (c.pid == pid && sameName(c.name, name)) return &c;
  for (auto& c : d.classes)
    if (c.pid == 0 && sameName(c.name, name)) return &c;
  return nullptr;
}

// Follows parents, not owners: a message box is its own top-level window although it has an owner.
// Gives null for a handle that is no longer a window.
HWND topLevelOf(HWND h) {
  Window* w = device().window(h);
  while (w && w->parent) {
    Window* up = device().window(w->parent);
    if (!up) break;
    w = up;
  }
  return w ? w->handle : nullptr;
}

// A child's rect is relative to its parent, so each ancestor's left and top are added. A child at
// {10, 20, 50, 40} in a top-level window placed at (5, 52) gives {15, 72, 55, 92}. Owners add
// nothing, and a dead handle gives an empty rect.
RECT screenRectOf(HWND h) {
  Window* w = device().window(h);
  if (!w) return RECT{};
  RECT r = w->rect;
  for (Window* p = device().window(w->parent); p; p = device().window(p->parent)) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

// Checks the enabled flags of the top-level window and its owners; a disabled child is not noticed
// here. For a dead handle the loop has nothing to walk, and the last line gives false.
bool acceptsInput(HWND h) {
  for (Window* w = device().window(topLevelOf(h)); w; w = device().window(w->owner))
    if (!w->enabled) return false;
  return device().window(h) != nullptr;
}

void invalidateTree(HWND h, bool erase) {
  Device& d = device();
  Window* w = d.window(h);
  if (!w) return;
  w->invalid = true;
  // An erase asked for earlier survives a later request without one, since both may come before
  // the next paint.
  w->erase = w->erase || erase;
  Process* p = d.process(w->pid);
  // A native process finds the invalid window itself when it next takes a message. A reactive one
  // has no loop of its own, so a delivery must be scheduled or the paint would not come.
  if (p && !p->native) scheduleDelivery(*p);
  for (auto& [v, child] : d.windows)
    if (!child->destroyed && child->parent == h) invalidateTree(child->handle, erase);
}

namespace {

// Runs fn on p's thread: at once when p is the caller or a program without
// a thread of its own, else when p next takes messages (as a message sent
// to another thread waits for it).
void onThreadOf(Process& p, std::function<void()> fn) {
  Device& d = device();
  if (&p == &d.currentProcess() || !p.native) {
    asProcess(&p, fn);
    return;
  }
  p.threadCalls.push_back(std::move(fn));
}

}  // namespace

void moveFocus(Process& p, HWND window) {
  Device& d = device();
  HWND previous = p.focus;
  if (previous == window) return;
  // Set before the messages go out, so that a WM_KILLFOCUS handler calling GetFocus already sees
  // the new window.
  p.focus = window;
  if (d.window(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus again or destroyed this window; WM_SETFOCUS
  // would then be untrue and is left out.
  if (d.window(window) && p.focus == window)
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// The activation messages run on the threads they concern, in order: the
// window losing activation gets WM_ACTIVATE (WA_INACTIVE) while it is still
// its thread's active window; a thread left without the foreground then
// loses its active window and its focus (WM_KILLFOCUS); the new window
// becomes its thread's active window and gets WM_ACTIVATE (WA_ACTIVE), whose
// default handling gives it the focus.
void activateWindow(HWND h) {
  Device& d = device();
  HWND top = topLevelOf(h);
  Window* w = d.window(top);
  if (!w) return;
  auto& z = d.zOrder;
  // Taking the handle out before putting it in front keeps one entry per window in the z-order.
  z.erase(std::remove(z.begin(), z.end(), top), z.end());
  z.insert(z.begin(), top);
  d.layoutChanged();
  HWND previous = d.foreground;
  d.foreground = top;
  Window* pw = d.window(previous);
  Process* oldThread = pw ? d.process(pw->pid) : nullptr;
  Process* newThread = d.process(w->pid);
  if (previous != top) {
    if (oldThread) {
      // Between two windows of one process the active window and the focus are not cleared here;
      // the WM_ACTIVATE of the new window moves them on.
      bool leaves = oldThread != newThread;
      // The pid is captured, not the process: for another native process the call waits in its
      // queue and may run after the process has gone.
      DWORD pid = oldThread->pid;
      onThreadOf(*oldThread, [previous, top, leaves, pid] {
        deliverMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
        Process* p = device().process(pid);
        if (!leaves || !p) return;
        // By the time a queued call runs, the thread may have made another window active; that one
        // must stay.
        if (p->active == previous) p->active = nullptr;
        moveFocus(*p, nullptr);
      });
    }
    if (newThread) {
      DWORD pid = newThread->pid;
      onThreadOf(*newThread, [previous, top, pid] {
        Process* p = device().process(pid);
        if (!p || !device().window(top)) return;
        // Must come before the message: default handling of WM_ACTIVATE calls SetFocus, which
        // would activate the window again if it were not yet the active one.
        p->active = top;
        deliverMessage(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
      });
    }
  } else if (newThread) {
    // The window already had the foreground, so no activation messages are sent; just the
    // process's record is brought in line.
    newThread->active = top;
  }
  if (w->visible) invalidateTree(top, true);
  // Windows it owns (its menu bar, an open box) stay above it and show
  // again with it.
  std::vector<HWND> owned;
  for (auto& [v, o] : d.windows)
    if (!o->destroyed && o->owner == top && o->visible) owned.push_back(o->handle);
  // Each owned window goes to the very front, so the last one ends on top: with order T, A, B and
  // A, B owned by T, the result is B, A, T.
  for (HWND o : owned) {
    z.erase(std::remove(z.begin(), z.end(), o), z.end());
    z.insert(z.begin(), o);
    d.layoutChanged();
    invalidateTree(o, true);
  }
}

// Drops a window from the z-order, the timers and the processes' focus and active fields, without
// calling its procedure. The entry stays in d.windows, merely marked, so destroyProcessWindows can
// call this while walking that table. The foreground is left to the caller, who follows with
// refillForeground.
static void forget(Window& w) {
  Device& d = device();
  w.destroyed = true;
  d.zOrder.erase(std::remove(d.zOrder.begin(), d.zOrder.end(), w.handle), d.zOrder.end());
  d.layoutChanged();
  d.timers.erase(std::remove_if(d.timers.begin(), d.timers.end(), [&](const Timer& t) { return t.window == w.handle; }),
                 d.timers.end());
  for (auto& [pid, p] : d.processes) {
    if (p->focus == w.handle) p->focus = nullptr;
    if (p->active == w.handle) p->active = nullptr;
  }
}

// After the foreground window goes, the next visible top-level window takes
// its place.
static void refillForeground() {
  Device& d = device();
  // A handler may already have activated another window; that choice is kept.
  if (d.window(d.foreground)) return;
  d.foreground = nullptr;
  for (HWND h : d.zOrder) {
    Window* w = d.window(h);
    if (w && w->visible) {
      // Activation reorders the z-order being walked here, so the loop has to end right after it.
      activateWindow(h);
      return;
    }
  }
}

void destroyProcessWindows(DWORD pid) {
  Device& d = device();
  for (auto& [v, w] : d.windows)
    if (!w->destroyed && w->pid == pid) forget(*w);
  // Done once, after all of the process's windows are marked; otherwise the foreground could pass
  // to another window of the same ended process.
  refillForeground();
}

Json messageName(UINT message) {
  switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_TIMER: return "WM_TIMER";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    default: return message;
  }
}

}  // namespace dev

using namespace dev;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  Device& d = device();
  if (!windowClass || !windowClass->lpszClassName || d.shouldFail("RegisterClassW")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD pid = d.currentProcess().pid;
  std::u16string name = windowClass->lpszClassName;
  // Duplicates count within one process only. Two programs may use the same name, and a program
  // may reuse the name of a system class.
  for (auto& c : d.classes)
    if (c.pid == pid && sameName(c.name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  WindowClass c;
  c.cls = *windowClass;
  c.name = name;
  c.menuName = toU16(windowClass->lpszMenuName);
  // The caller's strings may not outlive this call; the names are kept as copies in name and
  // menuName instead.
  c.cls.lpszClassName = nullptr;
  c.cls.lpszMenuName = nullptr;
  c.pid = pid;
  d.classes.push_back(c);
  // Nonzero on success: when the table holds three classes after the insertion, the result is
  // 0xC003.
  return static_cast<ATOM>(0xC000 + d.classes.size());
}

// Removes a class registered under the caller's pid; other names give FALSE. Existing windows go
// on working, because CreateWindowExW copied the procedure, the background and the name into them.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Device& d = device();
  DWORD pid = d.currentProcess().pid;
  std::u16string name = toU16(className);
  auto it = std::find_if(d.classes.begin(), d.classes.end(),
                         [&](const WindowClass& c) { return c.pid == pid && sameName(c.name, name); });
  if (it == d.classes.end()) return FALSE;
  d.classes.erase(it);
  return TRUE;
}

// Builds the window hidden, sends WM_CREATE and WM_SIZE, and then shows it if WS_VISIBLE was asked
// for. The procedure thus runs before this function returns, when the caller does not have the
// handle yet. A failure gives null and sets the last error.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Device& d = device();
  Process& self = d.currentProcess();
  WindowClass* cls = className ? findClass(className, self.pid) : nullptr;
  if (!cls && className) {
    // The system's control classes are registered on first use.
    registerControlClasses();
    cls = findClass(className, self.pid);
  }
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  if ((child && !d.window(parent)) || d.shouldFail("CreateWindowExW")) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->handle = makeHandle<HWND>(d.nextWindow);
  d.nextWindow += Device::WINDOW_STEP;
  w->className = cls->name;
  w->title = toU16(windowName);
  w->style = style;
  w->exStyle = exStyle;
  w->pid = self.pid;
  w->instance = instance;
  // Both start equal; subclassing through SetWindowLongW later replaces proc and leaves classProc
  // as the class gave it.
  w->proc = w->classProc = cls->cls.lpfnWndProc;
  w->background = cls->cls.hbrBackground;
  if (child) {
    w->parent = parent;
    // For a child window the menu argument carries its control id, which GetDlgItem looks up.
    w->id = static_cast<int>(reinterpret_cast<uintptr_t>(menu));
  } else {
    // A control passed as parent is replaced by its top-level window, so owner chains link
    // top-level windows.
    w->owner = parent ? topLevelOf(parent) : nullptr;
  }
  int sw = d.config.screenWidth, sh = d.config.screenHeight, bar = shellBarHeight();
  if (!child && x == CW_USEDEFAULT) {
    x = 0;
    y = bar;
  }
  // The default size fills the space between the two shell bars. On a 240 by 320 screen with
  // default position, y is 26 and the height is 320 - 26 - 26 = 268.
  if (!child && width == CW_USEDEFAULT) {
    width = sw - x;
    height = sh - bar - y;
  }
  // For a top-level window the default was replaced above, so these two lines serve children,
  // which start at the parent's origin with no size.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  w->rect = RECT{x, y, x + width, y + height};
  HWND h = w->handle;
  d.addWindow(std::move(w));
  // A new top-level window starts at the back; activateWindow brings it forward if it is shown.
  if (!child) d.zOrder.push_back(h);
  d.layoutChanged();

  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  LRESULT created = SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  // The WM_CREATE handler may have destroyed the window, so it is looked up again. A result of -1
  // refuses the creation, and the window then still gets its WM_DESTROY.
  Window* made = d.window(h);
  if (created == -1 || !made) {
    if (made) DestroyWindow(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SendMessageW(h, WM_SIZE, 0, MAKELPARAM(width, height));
  if (style & WS_VISIBLE) {
    // Must be set before activateWindow, which requests a repaint for visible windows only.
    made->visible = true;
    d.layoutChanged();
    if (child) {
      invalidateTree(h, true);
    } else {
      activateWindow(h);
    }
  }
  return h;
}

BOOL DestroyWindow(HWND window) {
  Device& d = device();
  Window* w = d.window(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasForeground = d.foreground == window;
  // The parent hears WM_DESTROY first, while its children still exist and can be read.
  SendMessageW(window, WM_DESTROY, 0, 0);
  // The handles are collected first because the children's procedures run during the recursion and
  // may create windows, changing the table being walked.
  std::vector<HWND> children;
  for (auto& [v, c] : d.windows)
    if (!c->destroyed && c->parent == window) children.push_back(c->handle);
  for (HWND c : children) DestroyWindow(c);
  // Looked up again, since a handler may have destroyed this window already.
  if ((w = d.window(window)) != nullptr) forget(*w);
  if (wasForeground) refillForeground();
  return TRUE;
}

BOOL IsWindow(HWND window) { return device().window(window) ? TRUE : FALSE; }

// The fallback for messages a procedure does not handle, working on the window's own title,
// background and focus. Unlisted messages give 0, which for WM_CREATE lets the creation go on.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Device& d = device();
  Window* w = d.window(window);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      w->title = toU16(reinterpret_cast<LPCWSTR>(lParam));
      if (w->visible) invalidateTree(window, true);
      return TRUE;
    case WM_GETTEXT: {
      LPWSTR out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminating zero. The title "Alarm" with room for 4 copies "Ala" and a
      // zero, and gives 3.
      size_t n = std::min<size_t>(w->title.size(), wParam - 1);
      std::copy(w->title.begin(), w->title.begin() + n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->title.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The background is filled only when an erase was requested and the class has a brush; a
      // paint without an erase leaves the pixels as they are.
      if (dc && ps.fErase && w->background) FillRect(dc, &ps.rcPaint, w->background);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return eraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
      // An activated window takes the focus itself unless its procedure
      // gives it to one of its controls.
      if (LOWORD(wParam) != WA_INACTIVE && !w->parent) SetFocus(window);
      return 0;
    default:
      return 0;
  }
  (void)wParam;
}

// A direct call in the current process, with no queue. Subclassing procedures use it to pass a
// message on to the procedure SetWindowLongW gave back.
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

// Gives the value replaced. A 0 can mean failure or simply that the old value was 0.
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR newLong) {
  Window* w = device().window(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // Takes effect from the next message, as the senders read proc for each call.
      w->proc = reinterpret_cast<WNDPROC>(newLong);
      break;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = static_cast<LONG>(newLong);
      break;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // Visibility is a separate field, so changing WS_VISIBLE here neither shows nor hides the
      // window.
      w->style = static_cast<DWORD>(newLong);
      break;
    case GWL_ID:
      old = w->id;
      w->id = static_cast<int>(newLong);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

LONG_PTR GetWindowLongW(HWND window, int index) {
  Window* w = device().window(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_ID: return w->id;
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    default: return 0;
  }
}

// Walks top-level windows from front to back, hidden ones included, and skips those of ended
// processes. A null argument matches everything; the title must match exactly, while class names
// go through sameName.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  Device& d = device();
  std::u16string cls = toU16(className), title = toU16(windowName);
  for (HWND h : d.zOrder) {
    Window* w = d.window(h);
    if (!w) continue;
    Process* p = d.process(w->pid);
    if (p && !p->running) continue;
    if (className && !sameName(w->className, cls)) continue;
    if (windowName && w->title != title) continue;
    return h;
  }
  return nullptr;
}

BOOL SetForegroundWindow(HWND window) {
  if (!device().window(window)) return FALSE;
  // For a control, its top-level window is the one to show and bring forward.
  Window* w = device().window(topLevelOf(window));
  w->visible = true;
  device().layoutChanged();
  activateWindow(window);
  return TRUE;
}

HWND GetForegroundWindow(void) { return device().foreground; }

// Derived from the device's foreground window, not from the process's active field: a program in
// the background gets null.
HWND GetActiveWindow(void) {
  Device& d = device();
  Window* w = d.window(d.foreground);
  if (!w || w->pid != d.currentProcess().pid) return nullptr;
  return w->handle;
}

// Only the calling thread's own windows take its focus. A window of a
// top-level window that is not the thread's active one activates that
// top-level window first.
HWND SetFocus(HWND window) {
  Device& d = device();
  Process& self = d.currentProcess();
  // Read before activating, because the activation can itself move the focus and the caller wants
  // the window that had it before.
  HWND previous = self.focus;
  if (window) {
    Window* w = d.window(window);
    if (!w || w->pid != self.pid) return nullptr;
    HWND top = topLevelOf(window);
    if (self.active != top) activateWindow(top);
    if (!d.window(window)) return nullptr;  // gone while it activated
  }
  moveFocus(self, window);
  return d.window(previous) ? previous : nullptr;
}

HWND GetFocus(void) { return device().currentProcess().focus; }

// The result tells whether the window was disabled before, not whether the call succeeded. Only
// the flag changes: no message is sent and the focus stays where it is.
BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = device().window(window);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  w->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = device().window(window);
  return w && w->enabled;
}

BOOL ShowWindow(HWND window, int showCommand) {
  Device& d = device();
  Window* w = d.window(window);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible;
  if (showCommand == SW_HIDE) {
    // Hiding the foreground window hands the foreground to the next visible window in the z-order;
    // if there is none, it stays null.
    w->visible = false;
    d.layoutChanged();
    if (d.foreground == window) {
      d.foreground = nullptr;
      for (HWND h : d.zOrder)
        if (h != window && d.window(h) && d.window(h)->visible) {
          activateWindow(h);
          break;
        }
    }
    return wasVisible;
  }
  w->visible = true;
  d.layoutChanged();
  // SW_SHOWNA and child windows are repainted without taking the activation.
  if (!w->parent && showCommand != SW_SHOWNA) {
    activateWindow(window);
  } else {
    invalidateTree(window, true);
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  Window* w = device().window(window);
  if (!w) return FALSE;
  // Goes straight to the procedure, ahead of posted messages. The validation DispatchMessageW adds
  // after a paint does not apply on this path.
  if (w->invalid) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

// The rectangle is ignored and the whole window is marked. Unlike invalidateTree, this leaves its
// children alone.
BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) {
  if (!window) return FALSE;
  Window* w = device().window(window);
  if (!w) return FALSE;
  w->invalid = true;
  w->erase = w->erase || erase;
  Process* p = device().process(w->pid);
  if (p && !p->native) scheduleDelivery(*p);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  Window* w = device().window(window);
  if (!w) return FALSE;
  w->rect = RECT{x, y, x + width, y + height};
  device().layoutChanged();
  SendMessageW(window, WM_MOVE, 0, MAKELPARAM(x, y));
  SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, height));
  // The two handlers above may have destroyed the window, hence the new lookup. A moved child
  // uncovers part of its parent, so the parent's whole tree is repainted.
  if (repaint && (w = device().window(window)) && w->visible) {
    HWND parent = w->parent;
    invalidateTree(parent ? parent : window, true);
  }
  return TRUE;
}

// Sent as a message so that a control's procedure can treat its text in its own way; the result is
// what that procedure answers.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!device().window(window)) return FALSE;
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  if (!device().window(window) || maxCount <= 0) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  Device& d = device();
  if (!d.window(window) || !rect || d.shouldFail("GetWindowRect")) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = screenRectOf(window);
  return TRUE;
}

// Windows have no frame here: the client area is the whole window moved to the origin, so right
// and bottom are its width and height.
BOOL GetClientRect(HWND window, LPRECT rect) {
  Window* w = device().window(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

// A top-level window gives its owner. The message filter in GetMessageW uses this, so filtering on
// a window also lets through messages of windows it owns.
HWND GetParent(HWND window) {
  Window* w = device().window(window);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// Searches direct children only; a control nested inside another control is not found.
HWND GetDlgItem(HWND dialog, int id) {
  Device& d = device();
  for (auto& [v, w] : d.windows)
    if (!w->destroyed && w->parent == dialog && w->id == id) return w->handle;
  return nullptr;
}
