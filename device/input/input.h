// input.h - the device's input, power and sound for the device's own code
// (the runner, the stand-in host, tests): key presses from the outside
// world, the external power line, and what the keyboard hooks look like.
//
// Keys: a key press or release goes to the installed low-level keyboard
// hooks first, newest first. The call of each hook runs on the thread of
// the program that installed it, when that thread next takes messages
// (it is queued on the thread, as the platform does for low-level hooks);
// the hook's result decides whether the key goes on. A key that is not
// consumed reaches the foreground program: WM_KEYDOWN / WM_KEYUP posted to
// its focus window (or the foreground window when nothing has the focus).
// VK_OFF is the system's own key: a press and release of it suspends the
// device instead. Every key is the event `key` {vk, message, passed,
// class}; `class` names the window it reached (null when it reached none
// or was consumed).
//
// A hooking thread that does not take messages (asleep, or in a sound
// played to its end) does not hold the key back for ever: after
// HOOK_TIMEOUT_MS the key goes on without that hook, to the next hook's
// thread or to the foreground program, and the event `hookTimeout` {vk,
// message, process} says so; the late thread never sees the key.
#ifndef VTALARM_DEVICE_INPUT_INPUT_H
#define VTALARM_DEVICE_INPUT_INPUT_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace dev {

// The hook structure's flag for a key release and for a key that a
// program synthesised (keybd_event).
constexpr DWORD LLKHF_INJECTED_FLAG = 0x10;
constexpr DWORD LLKHF_UP_FLAG = 0x80;

// How long the system waits for a hooking thread to take a key.
constexpr uint64_t HOOK_TIMEOUT_MS = 300;

// A key press (up false) or release (up true) of virtual key vk from the
// outside world. extraInfo travels in the hook structure; injected marks a
// synthesised key.
void injectKey(BYTE vk, bool up, ULONG_PTR extraInfo = 0, bool injected = false);

// Hooks installed and not removed, of programs still running.
size_t installedHookCount();

// The arguments of the last SetWindowsHookExW call, whatever its result,
// and how many calls there were; tests check what a program asked for.
struct HookCall {
  int idHook = 0;
  HINSTANCE module = nullptr;
  DWORD threadId = 0;
  bool installed = false;
};
HookCall lastHookCall();
uint64_t hookCalls();

// The same for GetSystemPowerStatusEx2: the buffer length and the update
// flag given.
struct PowerStatusCall {
  DWORD length = 0;
  BOOL update = FALSE;
};
PowerStatusCall lastPowerStatusCall();
uint64_t powerStatusCalls();

// The AC line status byte of the power status: 0 offline, 1 online, 255
// unknown; any other byte is reported as it is. The device starts offline.
void setAcLineStatus(BYTE status);
BYTE acLineStatus();

}  // namespace dev

#endif
