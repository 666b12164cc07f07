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

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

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
  std::string name8;    // the same in UTF-8, for the paths of events
  // By folded name; looked up with a folded view as well.
  std::map<std::u16string, std::shared_ptr<Key>, std::less<>> children;
  std::map<std::u16string, Value, std::less<>> values;
};

// A name folded for a look-up: short names (every name the programs use)
// are folded on the stack, so looking a key or a value up makes no string.
class Folded {
 public:
  explicit Folded(std::u16string_view name) {
    if (name.size() <= SHORT) {
      for (size_t i = 0; i < name.size(); ++i) short_[i] = wtext::foldCase(name[i]);
      view_ = std::u16string_view(short_, name.size());
    } else {
      long_ = wtext::foldCase(name);
      view_ = long_;
    }
  }
  Folded(const Folded&) = delete;
  Folded& operator=(const Folded&) = delete;
  std::u16string_view view() const { return view_; }

 private:
  static constexpr size_t SHORT = 64;
  char16_t short_[SHORT];
  std::u16string long_;
  std::u16string_view view_;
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

// Walks the key path below key (its parts between '\\', empty parts
// skipped); creates missing keys when create is set. Appends "\\" and each
// key's name to *names when given.
std::shared_ptr<Key> walk(const std::shared_ptr<Key>& start, std::u16string_view path, bool create,
                          std::string* names = nullptr) {
  const std::shared_ptr<Key>* key = &start;
  for (size_t i = 0; i <= path.size();) {
    size_t end = std::min(path.find(u'\\', i), path.size());
    std::u16string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    Folded folded(part);
    Key& parent = **key;
    auto it = parent.children.find(folded.view());
    if (it == parent.children.end()) {
      if (!create) return nullptr;
      auto child = std::make_shared<Key>();
      child->name = std::u16string(part);
      child->name8 = utf8(child->name);
      it = parent.children.emplace(std::u16string(folded.view()), std::move(child)).first;
    }
    key = &it->second;
    if (names) {
      *names += '\\';
      *names += (*key)->name8;
    }
  }
  return *key;
}

std::shared_ptr<Key> findKey(HKEY root, const std::u16string& key, bool create) {
  if (!rootOf(root)) return nullptr;
  return walk(rootKey(root), key, create);
}

void setValue(Key& key, const std::u16string& name, DWORD type, std::vector<BYTE> data) {
  Value& v = key.values[wtext::foldCase(name)];
  if (v.name.empty()) v.name = name;
  v.type = type;
  v.data = std::move(data);
}

const Value* findValue(const Key& key, const WCHAR* name) {
  Folded folded(name ? std::u16string_view(name) : std::u16string_view());
  auto it = key.values.find(folded.view());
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
  std::u16string_view path = key;
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) {
    // The root itself cannot go: it is emptied instead.
    auto r = rootKey(root);
    r->children.clear();
    r->values.clear();
    return;
  }
  size_t slash = path.rfind(u'\\');
  std::u16string_view last = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  std::u16string_view above = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
  if (auto parent = walk(rootKey(root), above, false)) parent->children.erase(wtext::foldCase(last));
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
  std::string path = std::move(base.path);
  auto found = walk(base.key, subKey ? std::u16string_view(subKey) : std::u16string_view(), false, &path);
  if (!found) return ERROR_FILE_NOT_FOUND;
  RegistryState& s = state();
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  s.open[h] = OpenKey{found, std::move(path)};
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
