// registry_setup.h - the scenario's registry as the device starts with it:
// the listed values, the ClearType key and the storage card's folder name.
#ifndef VTALARM_SIM_REGISTRY_SETUP_H
#define VTALARM_SIM_REGISTRY_SETUP_H

#include "model/scenario_model.h"

namespace sim {

// The value naming the storage card's folder (the ClearType key is
// hostcontract::CLEARTYPE_REGISTRY_KEY).
inline constexpr const char* SDMEMORY_KEY = "\\System\\StorageManager\\Profiles\\SDMemory";
inline constexpr const char* SDMEMORY_FOLDER_VALUE = "Folder";

// Throws std::runtime_error when the device's registry cannot take them.
void applyRegistrySetup(const DeviceSetup& setup);

}  // namespace sim

#endif
