// messages.cpp - message queues and the waits that move the clock: sent and
// posted messages, GetMessageW / PeekMessageW with WM_QUIT, WM_PAINT and
// WM_TIMER synthesised when the queue is empty, dispatching, timers, Sleep,
// and the delivery of reactive programs' messages.
#include <algorithm>
#include <stdexcept>

#include "user/window_manager.h"

namespace dev {

namespace {

// A filter of 0 to 0 takes every message; any other takes those from lo
// to hi, both included.
bool inRange(UINT message, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (message >= lo && message <= hi); }

bool inFilter(const MSG& m, HWND window, UINT lo, UINT hi) {
  if (window && m.hwnd != window && GetParent(m.hwnd) != window) return false;
  return inRange(m.message, lo, hi);
}

MSG makeMsg(HWND h, UINT message, WPARAM w, LPARAM l) {
  MSG m{};
  m.hwnd = h;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  m.time = static_cast<DWORD>(device().now());
  return m;
}

// Runs the calls queued on p's thread (messages sent by other processes,
// hook calls). Gives true when it ran any.
bool runThreadCalls(Process& p) {
  bool ran = false;
  while (!p.threadCalls.empty() && p.running) {
    auto call = std::move(p.threadCalls.front());
    p.threadCalls.pop_front();
    asProcess(&p, [&] { call(); });
    ran = true;
  }
  return ran;
}

Window* invalidWindowOf(Process& p, HWND filter) {
  Device& d = device();
  for (Window* w : d.windowsByHandle())
    if (w && w->invalid && !w->destroyed && w->pid == p.pid && w->visible && (!filter || w->handle == filter))
      return w;
  return nullptr;
}

// Takes the next message of p without waiting: posted messages first, then
// the quit message, then a window needing paint, then a due timer.
bool takeMessage(Process& p, MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
  Device& d = device();
  for (auto it = p.posted.begin(); it != p.posted.end(); ++it) {
    if (!inFilter(*it, filter, lo, hi)) continue;
    out = *it;
    if (remove) p.posted.erase(it);
    return true;
  }
  // The quit message comes whatever the range, as the platform gives it.
  if (p.quitPosted) {
    out = makeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(p.quitCode), 0);
    if (remove) p.quitPosted = false;
    return true;
  }
  if (Window* w = invalidWindowOf(p, filter); w && inRange(WM_PAINT, lo, hi)) {
    out = makeMsg(w->handle, WM_PAINT, 0, 0);
    return true;
  }
  Timer* due = nullptr;
  for (Timer& t : d.timers) {
    Window* w = d.window(t.window);
    if (!w || w->pid != p.pid || t.due > d.now()) continue;
    if (filter && t.window != filter) continue;
    if (!due || t.due < due->due) due = &t;
  }
  if (due && inRange(WM_TIMER, lo, hi)) {
    out = makeMsg(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
    if (remove) due->due = d.now() + std::max<UINT>(due->period, 1);
    return true;
  }
  return false;
}

// The native process whose code runs now; the platform's waits belong to it.
Process& nativeCaller() {
  Process& p = device().currentProcess();
  if (!p.native) throw std::logic_error("a program without its own thread tried to wait for messages");
  return p;
}

}  // namespace

void scheduleDelivery(Process& p) {
  if (p.native || p.deliveryScheduled || !p.running) return;
  p.deliveryScheduled = true;
  DWORD pid = p.pid;
  device().schedule(device().now(), pid, "deliver", [pid] {
    Device& d = device();
    Process* r = d.process(pid);
    if (!r) return;
    r->deliveryScheduled = false;
    for (int guard = 0; guard < 100000 && r->running; ++guard) {
      if (runThreadCalls(*r)) continue;
      MSG m;
      if (!takeMessage(*r, m, nullptr, 0, 0, true)) break;
      if (m.message == WM_QUIT) {
        d.endProcess(*r, static_cast<int>(m.wParam));
        break;
      }
      DispatchMessageW(&m);
    }
  });
}

LRESULT deliverMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Device& d = device();
  Window* w = d.window(h);
  if (!w) return 0;
  Process* target = d.process(w->pid);
  if (!target || !target->running) return 0;
  Process& self = d.currentProcess();
  if (target == &self || !target->native) {
    WNDPROC proc = w->proc;
    return asProcess(target, [&] { return proc ? proc(h, message, wParam, lParam) : 0; });
  }
  // Another thread's window: the call runs when that thread takes messages.
  target->threadCalls.push_back([h, message, wParam, lParam] {
    Window* w = device().window(h);
    if (w && w->proc) w->proc(h, message, wParam, lParam);
  });
  return 0;
}

bool waitMessage(Process& p, MSG& out, const std::function<bool()>& stop) {
  Device& d = device();
  for (;;) {
    if (stop && stop()) return false;
    if (!p.running) throw DeviceHalt{"the program ended while it waited"};
    if (runThreadCalls(p)) continue;
    if (takeMessage(p, out, nullptr, 0, 0, true)) return true;
    d.advance(p);
  }
}

}  // namespace dev

using namespace dev;

namespace {

// Every case of SendMessageW but the plain call to a window of the running
// program's own thread.
[[gnu::noinline]] LRESULT sendMessageSlow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!device().window(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return deliverMessage(window, message, wParam, lParam);
}

}  // namespace

// A program sends hundreds of messages a second to its own controls (the
// tool reads its list row by row): that case is tried first, a plain call
// of the window's procedure (the world, pid 0, owns no thread and takes the
// long way).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Device* d = detail::g_device;
  Process* self = d ? d->current : nullptr;
  if (self && self->pid != 0 && self->running) {
    Window* w = d->windowOnGrid(window);
    if (w && w->pid == self->pid) {
      WNDPROC proc = w->proc;
      return proc ? proc(window, message, wParam, lParam) : 0;
    }
  }
  return sendMessageSlow(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Device& d = device();
  Process& self = d.currentProcess();
  Process* target = &self;
  if (window) {
    Window* w = d.window(window);
    if (!w || d.shouldFail("PostMessageW")) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    target = d.process(w->pid);
    if (!target || !target->running) return FALSE;
    if (target != &self && self.native)
      d.emit("post", {{"class", utf8(w->className)}, {"message", messageName(message)}, {"wparam", wParam},
                      {"lparam", lParam}});
  }
  target->posted.push_back(makeMsg(window, message, wParam, lParam));
  scheduleDelivery(*target);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Process& p = device().currentProcess();
  p.quitPosted = true;
  p.quitCode = exitCode;
  scheduleDelivery(p);
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  Device& d = device();
  Process& p = nativeCaller();
  if (!msg) return -1;
  for (;;) {
    if (runThreadCalls(p)) continue;
    if (takeMessage(p, *msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    d.advance(p);
  }
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  Process& p = nativeCaller();
  runThreadCalls(p);
  if (!msg) return FALSE;
  return takeMessage(p, *msg, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) { return msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP); }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  Device& d = device();
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(d.now()));
    return 0;
  }
  Window* w = d.window(msg->hwnd);
  if (!w) return 0;
  if (w->pid != d.currentProcess().pid) return 0;
  if (msg->message == WM_PAINT && !w->invalid) return 0;
  WNDPROC proc = w->proc;
  LRESULT r = proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint still validates, so paint requests do
    // not repeat forever.
    if (Window* after = d.window(msg->hwnd)) after->invalid = after->erase = false;
  }
  return r;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
  Device& d = device();
  if (window && !d.window(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (d.shouldFail("SetTimer")) return 0;
  if (!window) {
    static UINT_PTR nextId = 0x7F00;
    id = ++nextId;
  }
  for (Timer& t : d.timers)
    if (t.window == window && t.id == id) {
      t.period = elapse;
      t.due = d.now() + std::max<UINT>(elapse, 1);
      t.proc = timerProc;
      return id;
    }
  Timer t;
  t.window = window;
  t.id = id;
  t.period = elapse;
  t.due = d.now() + std::max<UINT>(elapse, 1);
  t.proc = timerProc;
  d.timers.push_back(t);
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  Device& d = device();
  auto it = std::find_if(d.timers.begin(), d.timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == d.timers.end()) return FALSE;
  d.timers.erase(it);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  Device& d = device();
  uint64_t until = d.now() + milliseconds;
  // Other programs and the world run; the caller's own messages wait.
  for (;;) {
    if (d.haltReason) throw DeviceHalt{*d.haltReason};
    if (d.runDueAction()) continue;
    std::optional<uint64_t> next = d.nextActionTime();
    if (next && *next <= until) {
      d.advanceTo(*next);
      continue;
    }
    break;
  }
  d.advanceTo(until);
}

DWORD GetTickCount(void) { return static_cast<DWORD>(device().now()); }
