// win32_common.h - what the driver (drive/), the stand-in host (host/) and
// the conformance program (conformance/) share of Windows: UTF-16 <-> UTF-8
// for their events and logs, the header of a 32-bit top-down bitmap for
// their screens' pixels, and how a program's boxes are found and answered.
#ifndef VTALARM_WIN32_COMMON_WIN32_COMMON_H
#define VTALARM_WIN32_COMMON_WIN32_COMMON_H

#include <windows.h>

#include <string>

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& utf8Text);

// A bitmap of width x height pixels, 32 bits each (0x00RRGGBB), top row
// first.
BITMAPINFO topDownBitmapInfo(int width, int height);

// The first visible box or dialog (class "#32770") of the process, or null.
HWND findBoxOf(DWORD pid);
// The file dialog's file name box (explorer style, or the older one); null
// for a message box.
HWND fileNameBox(HWND dialog);
// Clicks a box's button, as a tap on it.
void clickButton(HWND box, int id);

#endif
