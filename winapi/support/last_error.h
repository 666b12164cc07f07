// last_error.h - where GetLastError and SetLastError keep the calling
// thread's last error. The platform layer owns the two calls; whoever runs
// threads (the device) tells it where the running thread's error lives.
#ifndef VTALARM_WINAPI_SUPPORT_LAST_ERROR_H
#define VTALARM_WINAPI_SUPPORT_LAST_ERROR_H

#include <windows.h>

namespace winapi {

// Gives the running thread's last-error slot; never null.
using LastErrorSlot = DWORD* (*)();

// From now on the last error lives where slot says; null goes back to the
// layer's own single slot (used while no device exists).
void setLastErrorSlot(LastErrorSlot slot);

}  // namespace winapi

#endif
