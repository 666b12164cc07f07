// registry.h - the device's registry, held in memory: the helpers the
// runner and tests use to set it up and look at it. The platform calls
// (RegOpenKeyExW, RegQueryValueExW, RegSetValueExW, RegCloseKey) are in
// registry.cpp.
//
// Keys and value names match case-insensitively and keep the case they were
// first created with; a key path may start with '\'. Values set here are the
// device's set-up and emit no event; only a program's RegSetValueExW does.
#ifndef VTALARM_DEVICE_KERNEL_REGISTRY_H
#define VTALARM_DEVICE_KERNEL_REGISTRY_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/device.h"

namespace dev {

// Each creates the key and its parents as needed.
void registryCreateKey(HKEY root, const std::u16string& key);
void registrySetString(HKEY root, const std::u16string& key, const std::u16string& name,
                       const std::u16string& value);
void registrySetDword(HKEY root, const std::u16string& key, const std::u16string& name, DWORD value);
void registrySetBinary(HKEY root, const std::u16string& key, const std::u16string& name,
                       const std::vector<BYTE>& value);
// Deletes the key with its subkeys and values; handles open on them fail
// from then on (see registry.cpp). Nothing happens when it does not exist.
void registryDeleteKey(HKEY root, const std::u16string& key);

bool registryKeyExists(HKEY root, const std::u16string& key);
// A REG_DWORD value of four bytes.
std::optional<DWORD> registryDword(HKEY root, const std::u16string& key, const std::u16string& name);
// A REG_SZ or REG_EXPAND_SZ value, up to its first terminator.
std::optional<std::u16string> registryString(HKEY root, const std::u16string& key, const std::u16string& name);

// "HKEY_LOCAL_MACHINE\System\..." (or HKLM, HKCU, HKCR, HKU) split into
// the root and the key below it; null for an unknown root.
std::optional<std::pair<HKEY, std::u16string>> registryParseKey(const std::u16string& fullKey);
// The root's name as in events: "HKEY_CURRENT_USER", ...
std::string registryRootName(HKEY root);

// Keys opened or created and not closed yet.
size_t openRegistryKeys();

}  // namespace dev

#endif
