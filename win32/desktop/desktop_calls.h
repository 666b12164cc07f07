/*
 * desktop_calls.h - put in front of every source of the tool in the
 * Windows build (compiler option -include). Three platform calls mean
 * something else on desktop Windows; each is routed here to the desktop
 * adaptation in desktop_calls.cpp, which keeps the platform's meaning:
 *   RegOpenKeyExW  the platform ignores the access mask: a key opened with
 *                  access 0 can be written; desktop refuses the write
 *   keybd_event    the platform's silent flag (0x0004) is the desktop's
 *                  Unicode flag, which turns the key into VK_PACKET
 * The calls only the platform has (the shell menu bar, the extended power
 * status) are declared by ce_only.h and defined in menu_bar.cpp and
 * desktop_calls.cpp.
 */
#ifndef VTALARM_WIN32_DESKTOP_CALLS_H
#define VTALARM_WIN32_DESKTOP_CALLS_H

#include <windows.h>

#ifdef __cplusplus
extern "C++" {
#endif
LONG desktopRegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
void desktopKeybdEvent(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
#ifdef __cplusplus
}
#endif

#define RegOpenKeyExW desktopRegOpenKeyEx
#define keybd_event desktopKeybdEvent

#endif
