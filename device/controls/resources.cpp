// resources.cpp - the resource lookups of the platform: LoadStringW,
// LoadIconW and the table behind an instance handle.
#include "controls/resources.h"

#include <algorithm>

#include "core/device.h"

namespace dev {

namespace {
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_VALUE = 1814;
}  // namespace

const ResourceTable* resourcesOf(HINSTANCE instance) {
  Device& d = device();
  const Process* owner = nullptr;
  if (!instance) {
    owner = &d.currentProcess();
  } else {
    for (auto& [pid, p] : d.processes)
      if (p->instance == instance) owner = p.get();
  }
  if (!owner || !owner->program) return nullptr;
  return static_cast<const ResourceTable*>(owner->program->resources);
}

}  // namespace dev

using namespace dev;

// With bufferMax 0 the buffer receives a pointer to the string itself, which
// lives as long as the program's resource table (the whole run).
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  const ResourceTable* table = resourcesOf(instance);
  if (!buffer) return 0;
  const std::u16string* found = nullptr;
  if (table) {
    auto it = table->strings.find(id);
    if (it != table->strings.end()) found = &it->second;
  }
  if (!found) {
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
    return 0;
  }
  const std::u16string& s = *found;
  if (bufferMax == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = s.c_str();
    return static_cast<int>(s.size());
  }
  if (bufferMax < 0) return 0;
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(bufferMax) - 1);
  std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// An icon is a handle naming the program's icon resource; the device draws
// no icons, so the value only has to be non-null and stable.
HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName) {
  constexpr uintptr_t ICON_HANDLE_BASE = 0x7100000;
  uintptr_t value = reinterpret_cast<uintptr_t>(iconName);
  if (value > 0xFFFF) {
    const ResourceTable* table = resourcesOf(instance);
    if (table && table->findRaw("ICON", utf8(toU16(iconName)))) return makeHandle<HICON>(ICON_HANDLE_BASE + 0x10000);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
    return nullptr;
  }
  if (!instance) return makeHandle<HICON>(ICON_HANDLE_BASE + value);  // the system's icons
  const ResourceTable* table = resourcesOf(instance);
  if (table && table->findRaw("ICON", std::to_string(value))) return makeHandle<HICON>(ICON_HANDLE_BASE + value);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND_VALUE);
  return nullptr;
}
