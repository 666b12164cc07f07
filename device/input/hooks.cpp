// hooks.cpp - the low-level keyboard hook chain (SetWindowsHookExW with
// WH_KEYBOARD_LL, CallNextHookEx, UnhookWindowsHookEx), keys from the
// outside world and synthesised ones (keybd_event), and where a key that
// no hook consumed ends up.
//
// Only global low-level keyboard hooks exist on this device (thread 0);
// any other hook type or a thread-bound hook is refused. Injected faults:
// SetWindowsHookExW gives null and UnhookWindowsHookEx gives FALSE, each
// leaving the chain as it was.
//
// A key runs along the chain as it stands when the hooking thread gets to
// it: the newest hook first; its CallNextHookEx calls the next one (on the
// same stack, as that hook's program) and so on; the hook handle given to
// CallNextHookEx is not needed to find the next hook, as on the platform.
// The first hook's result is the chain's: non-zero consumes the key. A
// program that does not take the key within HOOK_TIMEOUT_MS (asleep, or
// never again) is passed over for that key, as the platform times out a
// low-level hook: the key goes to the next program's hooks or on to the
// system, and reaches the late program never.
#include <algorithm>
#include <memory>
#include <vector>

#include <ce_only.h>
#include "input/input.h"
#include "user/window_manager.h"

namespace dev {

namespace {

struct Hook {
  HHOOK handle = nullptr;
  DWORD pid = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

// One key on its way along the chain: the hooks in calling order and the
// one called last.
struct ChainWalk {
  std::vector<HHOOK> chain;
  size_t at = 0;
};

struct InputState {
  std::vector<Hook> hooks;       // in install order
  uintptr_t nextHook = 0x7000;
  std::vector<ChainWalk*> walks; // keys being passed along, innermost last
  bool offPressed = false;       // VK_OFF is down
  HookCall lastCall;             // of SetWindowsHookExW
  uint64_t calls = 0;
};

InputState& state() { return device().state<InputState>(); }

Hook* findHook(HHOOK h) {
  for (Hook& hook : state().hooks)
    if (hook.handle == h) return &hook;
  return nullptr;
}

bool live(const Hook& hook) {
  if (hook.removed) return false;
  Process* p = device().process(hook.pid);
  return p && p->running;
}

// The live hooks, newest first, leaving out those of the programs in
// `skipped` (whose threads timed out on this key).
std::vector<HHOOK> currentChain(const std::vector<DWORD>& skipped = {}) {
  std::vector<HHOOK> chain;
  for (auto it = state().hooks.rbegin(); it != state().hooks.rend(); ++it)
    if (live(*it) && std::find(skipped.begin(), skipped.end(), it->pid) == skipped.end())
      chain.push_back(it->handle);
  return chain;
}

// Calls the first live hook of the walk from position `from` on; 0 when
// the chain has no hook left.
LRESULT callFrom(ChainWalk& walk, size_t from, int code, WPARAM message, LPARAM event) {
  for (size_t i = from; i < walk.chain.size(); ++i) {
    Hook* hook = findHook(walk.chain[i]);
    if (!hook || !live(*hook) || !hook->proc) continue;
    walk.at = i;
    HOOKPROC proc = hook->proc;
    return asProcess(device().process(hook->pid), [&] { return proc(code, message, event); });
  }
  walk.at = walk.chain.size();
  return 0;
}

const char* keyMessageName(UINT message) { return message == WM_KEYUP ? "WM_KEYUP" : "WM_KEYDOWN"; }

// The key has passed every hook: the system takes VK_OFF, any other key
// goes to the foreground program's focus window.
void deliverToSystem(BYTE vk, bool up) {
  Device& d = device();
  UINT message = up ? WM_KEYUP : WM_KEYDOWN;
  if (vk == VK_OFF) {
    d.emit("key", {{"vk", vk}, {"message", keyMessageName(message)}, {"passed", true}, {"class", nullptr}});
    if (!up) {
      state().offPressed = true;
    } else if (state().offPressed) {
      state().offPressed = false;
      d.emit("suspend");
    }
    return;
  }
  HWND target = nullptr;
  if (Window* front = d.window(d.foreground)) {
    target = front->handle;
    Process* owner = d.process(front->pid);
    if (owner && d.window(owner->focus)) target = owner->focus;
  }
  Window* w = d.window(target);
  d.emit("key", {{"vk", vk},
                 {"message", keyMessageName(message)},
                 {"passed", true},
                 {"class", w ? Json(utf8(w->className)) : Json(nullptr)}});
  if (!w) return;
  // Repeat count 1; a release also carries the previous-state and
  // transition bits.
  LPARAM flags = up ? static_cast<LPARAM>(0xC0000001u) : 1;
  asProcess(nullptr, [&] { PostMessageW(target, message, vk, flags); });
}

// One key from the outside world, as the hooks see it.
struct KeyPress {
  BYTE vk = 0;
  bool up = false;
  ULONG_PTR extraInfo = 0;
  bool injected = false;
  DWORD time = 0;
  std::vector<DWORD> skipped;  // programs whose hooks timed out on it
};

// Runs one key along the chain on the hooking thread.
void runKey(const KeyPress& key) {
  BYTE vk = key.vk;
  bool up = key.up;
  ULONG_PTR extraInfo = key.extraInfo;
  bool injected = key.injected;
  DWORD time = key.time;
  InputState& s = state();
  auto event = std::make_unique<KBDLLHOOKSTRUCT>();
  event->vkCode = vk;
  event->scanCode = 0;
  event->flags = (up ? LLKHF_UP_FLAG : 0) | (injected ? LLKHF_INJECTED_FLAG : 0);
  event->time = time;
  event->dwExtraInfo = extraInfo;
  UINT message = up ? WM_KEYUP : WM_KEYDOWN;
  ChainWalk walk;
  walk.chain = currentChain(key.skipped);
  s.walks.push_back(&walk);
  struct Pop {
    InputState& s;
    ~Pop() { s.walks.pop_back(); }
  } pop{s};
  LRESULT result = callFrom(walk, 0, HC_ACTION, message, reinterpret_cast<LPARAM>(event.get()));
  if (result != 0) {
    device().emit("key", {{"vk", vk}, {"message", keyMessageName(message)}, {"passed", false}, {"class", nullptr}});
    return;
  }
  deliverToSystem(vk, up);
}

// Queues the key on the thread of the newest hook not skipped; when that
// thread has not taken it after HOOK_TIMEOUT_MS, the key goes on without
// that program's hooks.
void offerKey(KeyPress key) {
  Device& d = device();
  std::vector<HHOOK> chain = currentChain(key.skipped);
  if (chain.empty()) {
    deliverToSystem(key.vk, key.up);
    return;
  }
  DWORD pid = findHook(chain.front())->pid;
  Process* hooking = d.process(pid);
  auto taken = std::make_shared<bool>(false);
  hooking->threadCalls.push_back([key, taken] {
    if (*taken) return;  // timed out: the key went on without this thread
    *taken = true;
    runKey(key);
  });
  scheduleDelivery(*hooking);  // a program without a thread of its own takes it now
  if (*taken) return;
  d.schedule(d.now() + HOOK_TIMEOUT_MS, 0, "hook time-out", [key, taken, pid]() mutable {
    if (*taken) return;
    *taken = true;
    Process* late = device().process(pid);
    device().emit("hookTimeout", {{"vk", key.vk},
                                  {"message", keyMessageName(key.up ? WM_KEYUP : WM_KEYDOWN)},
                                  {"process", late ? Json(late->name) : Json(nullptr)}});
    key.skipped.push_back(pid);
    offerKey(key);
  });
}

}  // namespace

void injectKey(BYTE vk, bool up, ULONG_PTR extraInfo, bool injected) {
  KeyPress key;
  key.vk = vk;
  key.up = up;
  key.extraInfo = extraInfo;
  key.injected = injected;
  key.time = static_cast<DWORD>(device().now());
  offerKey(key);
}

HookCall lastHookCall() { return state().lastCall; }
uint64_t hookCalls() { return state().calls; }

size_t installedHookCount() {
  size_t n = 0;
  for (const Hook& hook : state().hooks)
    if (live(hook)) ++n;
  return n;
}

}  // namespace dev

using namespace dev;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
  Device& d = device();
  InputState& s = state();
  ++s.calls;
  s.lastCall = HookCall{idHook, module, threadId, false};
  if (idHook != WH_KEYBOARD_LL || !proc || threadId != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A hook for every thread names the module that holds its procedure.
  if (!module) {
    SetLastError(ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  if (d.shouldFail("SetWindowsHookExW")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Hook hook;
  hook.handle = makeHandle<HHOOK>(s.nextHook++);
  hook.pid = d.currentProcess().pid;
  hook.proc = proc;
  s.hooks.push_back(hook);
  s.lastCall.installed = true;
  d.emit("hook", {{"installed", true}, {"module", handleValue(module)}, {"thread", threadId}});
  return hook.handle;
}

BOOL UnhookWindowsHookEx(HHOOK handle) {
  Device& d = device();
  InputState& s = state();
  Hook* hook = findHook(handle);
  if (!hook || hook->removed) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  if (d.shouldFail("UnhookWindowsHookEx")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  hook->removed = true;
  // Removed hooks are forgotten once no key is on its way along the chain.
  if (s.walks.empty())
    s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [](const Hook& h) { return h.removed; }),
                  s.hooks.end());
  d.emit("hook", {{"installed", false}});
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  InputState& s = state();
  if (s.walks.empty()) return 0;
  ChainWalk& walk = *s.walks.back();
  return callFrom(walk, walk.at + 1, code, wParam, lParam);
}

void keybd_event(BYTE virtualKey, BYTE, DWORD flags, ULONG_PTR extraInfo) {
  device().emit("keybd", {{"vk", virtualKey}, {"flags", flags}});
  injectKey(virtualKey, (flags & KEYEVENTF_KEYUP) != 0, extraInfo, true);
}
