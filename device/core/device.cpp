// device.cpp - the Device record: clock, scheduler, process and object
// tables, the event log and fault injection.
#include "core/device.h"

#include <algorithm>
#include <stdexcept>

namespace dev {

namespace {
Device* g_device = nullptr;
constexpr uint64_t STUCK_ACTION_LIMIT = 1000000;
}

Device& device() {
  if (!g_device) throw std::logic_error("no device exists");
  return *g_device;
}

bool hasDevice() { return g_device != nullptr; }

Device::Device(DeviceConfig cfg) : config(std::move(cfg)) {
  if (g_device) throw std::logic_error("a device already exists");
  g_device = this;
  world_.pid = 0;
  world_.name = "world";
  world_.native = false;
}

Device::~Device() {
  // Module state may refer to the device while it is torn down.
  modules.clear();
  g_device = nullptr;
}

// ---- clock and scheduler ----

uint64_t Device::schedule(uint64_t at, DWORD pid, std::string label, std::function<void()> fn) {
  Action a;
  a.at = std::max(at, now);
  a.seq = ++seq_;
  a.pid = pid;
  a.label = std::move(label);
  a.fn = std::move(fn);
  uint64_t id = a.seq;
  actions_.push(std::move(a));
  return id;
}

void Device::cancel(uint64_t actionId) { cancelled_.push_back(actionId); }

std::optional<uint64_t> Device::nextActionTime() const {
  // Cancelled actions at the front are dropped lazily by runDueAction; a
  // cancelled action may make the clock stop at its time for nothing, which
  // changes no outcome.
  if (actions_.empty()) return std::nullopt;
  return actions_.top().at;
}

bool Device::runDueAction() {
  while (!actions_.empty() && actions_.top().at <= now) {
    Action a = actions_.top();
    actions_.pop();
    auto c = std::find(cancelled_.begin(), cancelled_.end(), a.seq);
    if (c != cancelled_.end()) {
      cancelled_.erase(c);
      continue;
    }
    Process* p = a.pid ? process(a.pid) : nullptr;
    if (a.pid && (!p || !p->running)) continue;  // its process has ended
    // Work that keeps queueing more work at the same instant never lets the
    // clock move; such a device is stuck, and the run stops.
    if (now != stuckAt_) {
      stuckAt_ = now;
      stuckCount_ = 0;
    }
    if (++stuckCount_ > STUCK_ACTION_LIMIT) {
      halt("the device is stuck: work keeps coming at " + std::to_string(now) + " ms");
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
  if (*next > config.timeLimitMs) {
    now = config.timeLimitMs;
    halt("the device ran to its time limit");
    throw DeviceHalt{*haltReason};
  }
  if (*next > now) now = *next;
}

// ---- processes ----

Process& Device::currentProcess() { return current ? *current : world_; }

Process* Device::process(DWORD pid) {
  auto it = processes.find(pid);
  return it == processes.end() ? nullptr : it->second.get();
}

// ---- windows ----

Window* Device::window(HWND h) {
  auto it = windows.find(handleValue(h));
  if (it == windows.end() || it->second->destroyed) return nullptr;
  return it->second.get();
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

void Device::emit(const std::string& name, Json fields) {
  Json e = Json::object();
  // Device time in seconds, exact to the millisecond.
  e["t"] = static_cast<double>(now) / 1000.0;
  e["event"] = name;
  for (auto& [k, v] : fields.items()) e[k] = v;
  events.push_back(e);
  for (auto& sink : eventSinks) sink(events.back());
}

// ---- fault injection ----

bool Device::shouldFail(const std::string& call) {
  auto it = faults.find(call);
  if (it == faults.end()) return false;
  Fault& f = it->second;
  ++f.count;
  if (f.failFrom && f.count >= f.failFrom) return true;
  return std::find(f.calls.begin(), f.calls.end(), f.count) != f.calls.end();
}

// ---- text ----

char16_t foldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

bool sameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

std::u16string toU16(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::string utf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8(const WCHAR* text) {
  if (!text) return {};
  std::u16string s;
  while (*text) s += *text++;
  return utf8(s);
}

std::u16string utf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    uint32_t c = byte(i);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len && i + len <= text.size();
    if (ok && len > 1) {
      c &= (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
      }
    }
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace dev
