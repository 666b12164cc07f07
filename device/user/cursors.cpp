// cursors.cpp - LoadCursorW. The device has a stylus and no mouse pointer,
// so a cursor is only a handle that classes keep: the system's standard
// cursors (a null instance and one of the predefined numbers) give a fixed
// handle each, anything else is not found.
#include "core/device.h"

namespace {

constexpr uintptr_t FIRST_SYSTEM_CURSOR = 32512;  // IDC_ARROW
constexpr uintptr_t LAST_SYSTEM_CURSOR = 32651;   // the last predefined number
constexpr uintptr_t CURSOR_HANDLE_BASE = 0x7F000000;

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
  uintptr_t number = dev::handleValue(cursorName);
  if (instance || number < FIRST_SYSTEM_CURSOR || number > LAST_SYSTEM_CURSOR) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return dev::makeHandle<HCURSOR>(CURSOR_HANDLE_BASE + number);
}
