// last_error.cpp - GetLastError and SetLastError over the slot the thread
// runner gives (last_error.h).
#include "last_error.h"

namespace winapi {
namespace {

DWORD* ownSlot() {
  static DWORD error = 0;
  return &error;
}

LastErrorSlot g_slot = ownSlot;

}  // namespace

void setLastErrorSlot(LastErrorSlot slot) { g_slot = slot ? slot : ownSlot; }

}  // namespace winapi

DWORD GetLastError(void) { return *winapi::g_slot(); }

void SetLastError(DWORD error) { *winapi::g_slot() = error; }
