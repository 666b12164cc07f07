// device.cpp - the Device record: clock, scheduler, process and object
// tables, the event log and fault injection.
#include "core/device.h"

#include <algorithm>
#include <stdexcept>

#include "event_line.h"
#include "last_error.h"
#include "core/fault_points.h"

namespace dev {

namespace {
constexpr uint64_t STUCK_ACTION_LIMIT = 1000000;
}

namespace detail {
Device* g_device = nullptr;
void noDevice() { throw std::logic_error("no device exists"); }
}  // namespace detail

using detail::g_device;

Device::Device(DeviceConfig cfg) : config(std::move(cfg)) {
  if (g_device) throw std::logic_error("a device already exists");
  g_device = this;
  // Each process has its one thread's last error.
  winapi::setLastErrorSlot([] { return &device().currentProcess().lastError; });
  world_.pid = 0;
  world_.name = "world";
  world_.native = false;
}

Device::~Device() {
  // A subsystem's state may refer to the device while it is torn down.
  for (auto slot = stateOrder_.rbegin(); slot != stateOrder_.rend(); ++slot) states_[*slot].reset();
  winapi::setLastErrorSlot(nullptr);
  g_device = nullptr;
}

size_t Device::newStateSlot() {
  static size_t next = 0;
  return next++;
}

// ---- clock and scheduler ----

uint64_t Device::schedule(uint64_t at, DWORD pid, std::string label, std::function<void()> fn) {
  Action a;
  a.at = std::max(at, now_);
  a.seq = ++seq_;
  a.pid = pid;
  a.label = std::move(label);
  a.fn = std::move(fn);
  uint64_t id = a.seq;
  pushAction(std::move(a));
  return id;
}

uint64_t Device::scheduleFirst(uint64_t at, DWORD pid, std::string label, std::function<void()> fn) {
  Action a;
  a.at = std::max(at, now_);
  a.seq = ++seq_;
  a.first = true;
  a.pid = pid;
  a.label = std::move(label);
  a.fn = std::move(fn);
  uint64_t id = a.seq;
  pushAction(std::move(a));
  return id;
}

uint64_t Device::reserveSequence(uint64_t count) {
  uint64_t first = seq_ + 1;
  seq_ += count;
  return first;
}

uint64_t Device::scheduleInSequence(uint64_t at, uint64_t seq, DWORD pid, std::string label, std::function<void()> fn) {
  Action a;
  a.at = std::max(at, now_);
  a.seq = seq;
  a.pid = pid;
  a.label = std::move(label);
  a.fn = std::move(fn);
  pushAction(std::move(a));
  return seq;
}

void Device::pushAction(Action a) {
  actions_.push_back(std::move(a));
  std::push_heap(actions_.begin(), actions_.end(), ActionOrder{});
}

std::optional<uint64_t> Device::nextActionTime() const {
  // Cancelled actions at the front are dropped lazily by runDueAction; a
  // cancelled action may make the clock stop at its time for nothing, which
  // changes no outcome.
  if (actions_.empty()) return std::nullopt;
  return actions_.front().at;
}

bool Device::runDueAction() {
  while (!actions_.empty() && actions_.front().at <= now_) {
    std::pop_heap(actions_.begin(), actions_.end(), ActionOrder{});
    Action a = std::move(actions_.back());
    actions_.pop_back();
    Process* p = a.pid ? process(a.pid) : nullptr;
    if (a.pid && (!p || !p->running)) continue;  // its process has ended
    // Work that keeps queueing more work at the same instant never lets the
    // clock move; such a device is stuck, and the run stops.
    if (now_ != stuckAt_) {
      stuckAt_ = now_;
      stuckCount_ = 0;
    }
    if (++stuckCount_ > STUCK_ACTION_LIMIT) {
      halt("the device is stuck: work keeps coming at " + std::to_string(now_) + " ms");
      throw DeviceHalt{*haltReason};
    }
    asProcess(p, [&] { a.fn(); });
    return true;
  }
  return false;
}

void Device::halt(std::string reason) {
  if (!haltReason) haltReason = std::move(reason);
}

void Device::advanceTo(uint64_t t) {
  if (t > config.timeLimitMs) {
    now_ = std::max(now_, config.timeLimitMs);
    halt("the device ran to its time limit");
    throw DeviceHalt{*haltReason};
  }
  if (t > now_) now_ = t;
}

void Device::advance(Process& p) {
  if (haltReason) throw DeviceHalt{*haltReason};
  if (runDueAction()) return;
  std::optional<uint64_t> next = nextActionTime();
  for (const Timer& t : timers) {
    Window* w = window(t.window);
    if (w && w->pid == p.pid && (!next || t.due < *next)) next = t.due;
  }
  if (!next) {
    halt("nothing is left to happen on the device");
    throw DeviceHalt{*haltReason};
  }
  advanceTo(*next);
}

// ---- processes ----

Process& Device::currentProcess() { return current ? *current : world_; }

Process* Device::process(DWORD pid) {
  auto it = processes.find(pid);
  return it == processes.end() ? nullptr : it->second.get();
}

// ---- windows ----

// Handles are handed out in steps from FIRST_WINDOW, so a handle's number
// is its slot (window(), inline); one off that grid is looked up by number.
Window* Device::windowOffGrid(HWND h) {
  auto it = windows.find(handleValue(h));
  Window* w = it == windows.end() ? nullptr : it->second.get();
  return w && w->handle == h && !w->destroyed ? w : nullptr;
}

Window* Device::addWindow(std::unique_ptr<Window> w) {
  uintptr_t v = handleValue(w->handle);
  if (v < FIRST_WINDOW || (v - FIRST_WINDOW) % WINDOW_STEP != 0)
    throw std::logic_error("a window handle off the device's grid");
  Window* raw = w.get();
  windows[v] = std::move(w);
  layoutChanged();
  size_t slot = (v - FIRST_WINDOW) / WINDOW_STEP;
  if (slot >= windowSlots_.size()) windowSlots_.resize(slot + 1, nullptr);
  windowSlots_[slot] = raw;
  return raw;
}

// ---- kernel objects ----

HANDLE Device::addObject(KernelObject object) {
  uintptr_t v = nextObject;
  nextObject += 4;
  objects.emplace(v, std::move(object));
  return makeHandle<HANDLE>(v);
}

KernelObject* Device::object(HANDLE h) {
  auto it = objects.find(handleValue(h));
  return it == objects.end() ? nullptr : &it->second;
}

// ---- events ----

Device::EventId Device::emit(const std::string& name, Json fields) {
  Json e = eventlog::eventObject(static_cast<int64_t>(now_), name, std::move(fields));
  EventId id;
  id.seq = eventCount++;
  if (keepEvents) {
    id.kept = events.size();
    events.push_back(std::move(e));
    for (auto& sink : eventSinks) sink(events.back());
  } else {
    for (auto& sink : eventSinks) sink(e);
  }
  return id;
}

void Device::amend(EventId id, const Json& fields) {
  if (id.kept < events.size())
    for (auto& [k, v] : fields.items()) events[id.kept][k] = v;
  for (auto& sink : amendSinks) sink(id.seq, fields);
}

// ---- fault injection ----

bool Device::shouldFail(const std::string& call) {
  // A call that can fail must be in the one table, or a `fault` step naming
  // it would be refused although the call asks for it.
  if (!isFaultPoint(call)) throw std::logic_error("not a fault point: " + call);
  auto it = faults.find(call);
  if (it == faults.end()) return false;
  Fault& f = it->second;
  ++f.count;
  if (f.failFrom && f.count >= f.failFrom) return true;
  return std::find(f.calls.begin(), f.calls.end(), f.count) != f.calls.end();
}

}  // namespace dev
