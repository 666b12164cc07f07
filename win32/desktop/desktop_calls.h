/*
 * desktop_calls.h - put in front of every source of the tool in the
 * Windows build (compiler option -include). Two platform calls mean
 * something else on desktop Windows; each is routed here to the desktop
 * adaptation in desktop_calls.cpp, which keeps the platform's meaning:
 *   RegOpenKeyExW  the platform ignores the access mask: a key opened with
 *                  access 0 can be written; desktop refuses the write
 *   keybd_event    the platform's silent flag (0x0004) is the desktop's
 *                  Unicode flag, which turns the key into VK_PACKET
 * Five more are routed to call_log.cpp, which writes what they did for
 * the Wine tier's comparer and then makes the call: PlaySoundW,
 * CheckMenuItem, EnableMenuItem, DrawTextW (the banner's text) and
 * CreateProcessW.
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
BOOL desktopPlaySound(LPCWSTR sound, HMODULE module, DWORD flags);
DWORD desktopCheckMenuItem(HMENU menu, UINT id, UINT check);
BOOL desktopEnableMenuItem(HMENU menu, UINT id, UINT enable);
int desktopDrawText(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL desktopCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);
#ifdef __cplusplus
}
#endif

#define RegOpenKeyExW desktopRegOpenKeyEx
#define keybd_event desktopKeybdEvent
#define PlaySoundW desktopPlaySound
#define CheckMenuItem desktopCheckMenuItem
#define EnableMenuItem desktopEnableMenuItem
#define DrawTextW desktopDrawText
#define CreateProcessW desktopCreateProcess

#endif
