// resources.h - the lookups the platform's resource calls (LoadStringW,
// LoadIconW, SHCreateMenuBar) make on the resource table of the process
// that owns an instance handle; the table and its compiler are in
// resource_script.h.
#ifndef VTALARM_DEVICE_CONTROLS_RESOURCES_H
#define VTALARM_DEVICE_CONTROLS_RESOURCES_H

#include <windows.h>

#include "controls/resource_script.h"

namespace dev {

// The table of the process that owns an instance handle (null: none).
const ResourceTable* resourcesOf(HINSTANCE instance);

}  // namespace dev

#endif
