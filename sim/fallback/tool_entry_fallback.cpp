// tool_entry_fallback.cpp - stands in for the tool's entry point while the
// runner is built without one (src/ has no WinMain yet). It is a weak
// definition in a library linked after the tool's, so the tool's own
// WinMain is used whenever it exists. Starting the tool then stops the run
// with a clear reason instead of failing to link.
#include <windows.h>

#include "core/device.h"

__attribute__((weak)) int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  throw dev::DeviceHalt{"this runner was built without the tool's entry point (src/ defines no WinMain)"};
}
