// window_manager.h - the device's internal window-manager operations shared
// by the window, message, control and modal modules.
#ifndef VTALARM_DEVICE_USER_WINDOW_MANAGER_H
#define VTALARM_DEVICE_USER_WINDOW_MANAGER_H

#include <functional>

#include "core/device.h"

namespace dev {

// The height of the shell's task bar at the top and of the menu bar at the
// bottom of the screen: 26 pixels, doubled on 480-pixel-wide screens.
int shellBarHeight();

// Registers a class of the system (LISTBOX, STATIC, the menu bar, boxes).
void registerSystemClass(const std::u16string& name, WNDPROC proc, HBRUSH background = nullptr);

// The top-level window that holds `h` (h itself for a top-level window).
HWND topLevelOf(HWND h);
// Brings a top-level window to the front, makes it the foreground window
// and its process's active window, with the activation messages.
void activateWindow(HWND h);
// Gives p's keyboard focus to window (null: none), with WM_KILLFOCUS to the
// window losing it and WM_SETFOCUS to the one taking it.
void moveFocus(Process& p, HWND window);
// Destroys every window of a process without calling its procedures (the
// process has ended).
void destroyProcessWindows(DWORD pid);
// Marks a window and its children for repainting.
void invalidateTree(HWND h, bool erase);
// Calls a window's procedure as its own process; a window of a native
// process other than the caller gets the call queued on its thread and the
// result is 0.
LRESULT deliverMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// True when a top-level window can take input: it and its owner chain are
// enabled (a modal box disables its owner).
bool acceptsInput(HWND h);
// Screen rectangle of a window (top-level rect, or child rect moved by its
// parents' client origins).
RECT screenRectOf(HWND h);
// Names of window messages for events ("WM_COMMAND"), or the number.
Json messageName(UINT message);

// Queues the delivery of a reactive process's messages at the current time.
void scheduleDelivery(Process& p);
// Waits for the next message of the native process p, running the world
// meanwhile. Messages sent by other processes are dispatched on the way.
// Gives false as soon as stop() holds (checked before each wait).
bool waitMessage(Process& p, MSG& out, const std::function<bool()>& stop);

}  // namespace dev

#endif
