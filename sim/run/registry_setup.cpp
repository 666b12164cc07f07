// registry_setup.cpp - writes the scenario's registry into the device's.
#include "run/registry_setup.h"

#include "kernel/registry.h"
#include "programs/host/host_contract.h"

namespace sim {

void applyRegistrySetup(const DeviceSetup& setup) {
  if (setup.clearType) dev::registryCreateKey(HKEY_LOCAL_MACHINE, hostcontract::CLEARTYPE_REGISTRY_KEY);
  if (setup.storageCard)
    dev::registrySetString(HKEY_LOCAL_MACHINE, dev::utf16(SDMEMORY_KEY), dev::utf16(SDMEMORY_FOLDER_VALUE),
                           dev::utf16(*setup.storageCard));
  // Listed entries come last, so that they can override the two above.
  for (const RegistryEntry& r : setup.registry) {
    HKEY root = r.localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (r.isDword) dev::registrySetDword(root, dev::utf16(r.key), dev::utf16(r.name), r.dword);
    else dev::registrySetString(root, dev::utf16(r.key), dev::utf16(r.name), dev::utf16(r.text));
  }
}

}  // namespace sim
