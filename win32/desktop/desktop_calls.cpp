// desktop_calls.cpp - the desktop adaptation of the platform calls that
// desktop Windows has with another meaning or lacks: the registry open
// that ignores its access mask, the key event with the silent flag, and
// the extended power status.
//
// The power status comes from the desktop's GetSystemPowerStatus. For
// tests the AC line status can be set from outside: the environment
// variable VTALARM_AC_LINE names a file whose first character is 0 (off
// line), 1 (on line) or anything else (unknown); it is read at every call.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "ce_only.h"
#include "desktop/call_log.h"

#undef RegOpenKeyExW
#undef keybd_event

namespace {

// The AC line status from the override file, or -1 when there is none.
int acLineOverride() {
  WCHAR path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"VTALARM_AC_LINE", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return -1;
  FILE* file = _wfopen(path, L"rb");
  if (!file) return -1;
  int c = fgetc(file);
  fclose(file);
  if (c == '0') return AC_LINE_OFFLINE;
  if (c == '1') return AC_LINE_ONLINE;
  return AC_LINE_UNKNOWN;
}

}  // namespace

LONG desktopRegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (access != 0) return RegOpenKeyExW(key, subKey, options, access, result);
  // The platform opens every key for reading and writing alike; a key the
  // desktop will not give for writing is still opened for reading.
  LONG status = RegOpenKeyExW(key, subKey, options, KEY_READ | KEY_WRITE, result);
  if (status == ERROR_ACCESS_DENIED) status = RegOpenKeyExW(key, subKey, options, KEY_READ, result);
  return status;
}

void desktopKeybdEvent(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra) {
  callLog("keybd", {{"vk", vk}, {"flags", flags}});
  // No key clicks on desktop: the silent flag is dropped, and with it the
  // desktop's reading of the bit as "the scan code is a character".
  keybd_event(vk, scan, flags & ~static_cast<DWORD>(KEYEVENTF_SILENT), extra);
}

DWORD GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD length, BOOL) {
  if (!status || length < sizeof(SYSTEM_POWER_STATUS_EX2)) return 0;
  memset(status, 0, sizeof(*status));
  SYSTEM_POWER_STATUS desktop;
  if (GetSystemPowerStatus(&desktop)) {
    status->ACLineStatus = desktop.ACLineStatus;
    status->BatteryFlag = desktop.BatteryFlag;
    status->BatteryLifePercent = desktop.BatteryLifePercent;
    status->BatteryLifeTime = desktop.BatteryLifeTime;
    status->BatteryFullLifeTime = desktop.BatteryFullLifeTime;
  } else {
    status->ACLineStatus = AC_LINE_UNKNOWN;
  }
  int line = acLineOverride();
  if (line >= 0) status->ACLineStatus = static_cast<BYTE>(line);
  return sizeof(SYSTEM_POWER_STATUS_EX2);
}
