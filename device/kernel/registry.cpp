// registry.cpp - the device's in-memory registry: the key tree under the
// predefined roots, the table of opened-key handles, the runner's helpers
// and the platform calls RegOpenKeyExW, RegQueryValueExW, RegSetValueExW
// and RegCloseKey.
//
// Choices where the platform leaves room:
//   - A handle keeps the key it opened, not its path: once that key is
//     deleted, queries and sets on the handle fail with ERROR_KEY_DELETED,
//     even if a key of the same name is made again; closing it still works.
//   - Access rights are not checked (Windows CE ignores the requested
//     access): any opened key can be read and written.
//   - A failed RegOpenKeyExW sets the result handle to null.
//   - Injected faults: RegOpenKeyExW and RegQueryValueExW fail as a missing
//     key or value would (ERROR_FILE_NOT_FOUND); RegSetValueExW fails with
//     ERROR_ACCESS_DENIED.
//   - On ERROR_MORE_DATA the caller's buffer is left untouched; the type
//     and the needed size are reported.
#include "kernel/registry.h"

#include <map>
#include <memory>

#include "wtext.h"

#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

namespace dev {
namespace {

struct Value {
  std::u16string name;  // as first set
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;  // as first created
  std::map<std::u16string, std::shared_ptr<Key>> children;  // by folded name
  std::map<std::u16string, Value> values;                   // by folded name
};

struct OpenKey {
  std::weak_ptr<Key> key;
  std::string path;  // "HKEY_CURRENT_USER\Software\...", for events
};

struct RegistryState {
  std::map<uintptr_t, std::shared_ptr<Key>> roots;
  std::map<uintptr_t, OpenKey> open;
  uintptr_t nextHandle = 0x40000000;
};

RegistryState& state() { return device().state<RegistryState>(); }

struct RootName {
  HKEY root;
  const char* name;
  const char* shortName;
};
const RootName ROOTS[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
};

const RootName* rootOf(HKEY h) {
  for (const auto& r : ROOTS)
    if (r.root == h) return &r;
  return nullptr;
}

std::shared_ptr<Key> rootKey(HKEY h) {
  auto& slot = state().roots[handleValue(h)];
  if (!slot) slot = std::make_shared<Key>();
  return slot;
}

std::vector<std::u16string> splitKey(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (WCHAR c : path) {
    if (c == u'\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// A key reached through a handle: a root or an opened key.
struct Base {
  std::shared_ptr<Key> key;
  std::string path;
  LONG error = ERROR_SUCCESS;
};

Base baseOf(HKEY h) {
  if (const RootName* r = rootOf(h)) return {rootKey(h), r->name};
  auto& open = state().open;
  auto it = open.find(handleValue(h));
  if (it == open.end()) return {nullptr, {}, ERROR_INVALID_HANDLE};
  auto key = it->second.key.lock();
  if (!key) return {nullptr, {}, ERROR_KEY_DELETED};
  return {key, it->second.path};
}

// Walks parts below key; creates missing keys when create is set.
std::shared_ptr<Key> walk(std::shared_ptr<Key> key, const std::vector<std::u16string>& parts, bool create,
                          std::string* path = nullptr) {
  for (const auto& part : parts) {
    std::u16string folded = wtext::foldCase(part);
    auto it = key->children.find(folded);
    if (it == key->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_shared<Key>();
      child->name = part;
      it = key->children.emplace(folded, child).first;
    }
    key = it->second;
    if (path) *path += "\\" + utf8(key->name);
  }
  return key;
}

std::shared_ptr<Key> findKey(HKEY root, const std::u16string& key, bool create) {
  if (!rootOf(root)) return nullptr;
  return walk(rootKey(root), splitKey(key), create);
}

void setValue(Key& key, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
  Value& v = key.values[wtext::foldCase(name)];
  if (v.name.empty()) v.name = name;
  v.type = type;
  v.data = std::move(data);
}

const Value* findValue(const Key& key, const WCHAR* name) {
  auto it = key.values.find(wtext::foldCase(name ? std::u16string(name) : std::u16string()));
  return it == key.values.end() ? nullptr : &it->second;
}

std::u16string textOf(const std::vector<BYTE>& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    WCHAR c = static_cast<WCHAR>(data[i] | data[i + 1] << 8);
    if (!c) break;
    text.push_back(c);
  }
  return text;
}

Json eventValue(const Value& v) {
  if (v.type == REG_DWORD && v.data.size() == 4)
    return static_cast<DWORD>(v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24);
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) return utf8(textOf(v.data));
  Json bytes = Json::array();
  for (BYTE b : v.data) bytes.push_back(b);
  return bytes;
}

}  // namespace

// ---- helpers for the runner and tests ----

void registryCreateKey(HKEY root, const std::u16string& key) { findKey(root, key, true); }

void registrySetString(HKEY root, const std::u16string& key, const std::u16string& name,
                       const std::u16string& value) {
  auto k = findKey(root, key, true);
  if (!k) return;
  std::vector<BYTE> data;
  for (WCHAR c : value) {
    data.push_back(static_cast<BYTE>(c & 0xFF));
    data.push_back(static_cast<BYTE>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  setValue(*k, name, REG_SZ, std::move(data));
}

void registrySetDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value) {
  auto k = findKey(root, key, true);
  if (!k) return;
  setValue(*k, name, REG_DWORD,
           {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)});
}

void registrySetBinary(HKEY root, const std::u16string& key, const std::u16string& name,
                       const std::vector<BYTE>& value) {
  auto k = findKey(root, key, true);
  if (k) setValue(*k, name, REG_BINARY, value);
}

void registryDeleteKey(HKEY root, const std::u16string& key) {
  if (!rootOf(root)) return;
  auto parts = splitKey(key);
  if (parts.empty()) {
    // The root itself cannot go: it is emptied instead.
    auto r = rootKey(root);
    r->children.clear();
    r->values.clear();
    return;
  }
  std::u16string last = parts.back();
  parts.pop_back();
  if (auto parent = walk(rootKey(root), parts, false)) parent->children.erase(wtext::foldCase(last));
}

bool registryKeyExists(HKEY root, const std::u16string& key) { return findKey(root, key, false) != nullptr; }

std::optional<DWORD> registryDword(HKEY root, const std::u16string& key, const std::u16string& name) {
  auto k = findKey(root, key, false);
  const Value* v = k ? findValue(*k, name.c_str()) : nullptr;
  if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
  return static_cast<DWORD>(v->data[0] | v->data[1] << 8 | v->data[2] << 16 | static_cast<DWORD>(v->data[3]) << 24);
}

std::optional<std::u16string> registryString(HKEY root, const std::u16string& key, const std::u16string& name) {
  auto k = findKey(root, key, false);
  const Value* v = k ? findValue(*k, name.c_str()) : nullptr;
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  return textOf(v->data);
}

std::optional<std::pair<HKEY, std::u16string>> registryParseKey(const std::u16string& fullKey) {
  size_t slash = fullKey.find(u'\\');
  std::u16string head = wtext::foldCase(fullKey.substr(0, slash));
  for (const auto& r : ROOTS) {
    if (head == wtext::foldCase(utf16(r.name)) || head == wtext::foldCase(utf16(r.shortName)))
      return std::make_pair(r.root, slash == std::u16string::npos ? std::u16string() : fullKey.substr(slash + 1));
  }
  return std::nullopt;
}

std::string registryRootName(HKEY root) {
  const RootName* r = rootOf(root);
  return r ? r->name : "";
}

size_t openRegistryKeys() { return state().open.size(); }

}  // namespace dev

// ---- the platform's registry calls ----

using namespace dev;

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM /*desired*/, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (device().shouldFail("RegOpenKeyExW")) return ERROR_FILE_NOT_FOUND;
  Base base = baseOf(key);
  if (!base.key) return base.error;
  std::string path = base.path;
  auto found = walk(base.key, splitKey(subKey ? std::u16string(subKey) : std::u16string()), false, &path);
  if (!found) return ERROR_FILE_NOT_FOUND;
  RegistryState& s = state();
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  s.open[h] = OpenKey{found, path};
  *result = makeHandle<HKEY>(h);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  if (device().shouldFail("RegQueryValueExW")) return ERROR_FILE_NOT_FOUND;
  Base base = baseOf(key);
  if (!base.key) return base.error;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  const Value* v = findValue(*base.key, valueName);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  DWORD needed = static_cast<DWORD>(v->data.size());
  if (data) {
    if (*dataSize < needed) {
      *dataSize = needed;
      return ERROR_MORE_DATA;
    }
    std::copy(v->data.begin(), v->data.end(), data);
  }
  if (dataSize) *dataSize = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD dataSize) {
  if (device().shouldFail("RegSetValueExW")) return ERROR_ACCESS_DENIED;
  Base base = baseOf(key);
  if (!base.key) return base.error;
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  std::u16string name = valueName ? std::u16string(valueName) : std::u16string();
  setValue(*base.key, name, type, std::vector<BYTE>(data, data + dataSize));
  const Value& v = *findValue(*base.key, name.c_str());
  device().emit("registry", {{"key", base.path}, {"name", utf8(v.name)}, {"value", eventValue(v)}});
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (rootOf(key)) return ERROR_SUCCESS;
  if (state().open.erase(handleValue(key))) return ERROR_SUCCESS;
  return ERROR_INVALID_HANDLE;
}
