// sound.cpp - PlaySoundW: the device has no speaker; every sound a program
// starts is the event `sound` {path}, whether or not the file exists (the
// platform then plays its default sound). A null sound stops playing and
// gives no event. Injected fault: PlaySoundW gives FALSE and no event.
#include <windows.h>

#include "core/device.h"

using namespace dev;

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD) {
  Device& d = device();
  if (!sound) return TRUE;
  if (d.shouldFail("PlaySoundW")) return FALSE;
  d.emit("sound", {{"path", utf8(sound)}});
  return TRUE;
}
