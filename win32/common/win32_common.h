// win32_common.h - what the driver (drive/) and the stand-in host (host/)
// both need of Windows: UTF-16 <-> UTF-8 for their events and logs, and
// the header of a 32-bit top-down bitmap for their screens' pixels.
#ifndef VTALARM_WIN32_COMMON_WIN32_COMMON_H
#define VTALARM_WIN32_COMMON_WIN32_COMMON_H

#include <windows.h>

#include <string>

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& utf8Text);

// A bitmap of width x height pixels, 32 bits each (0x00RRGGBB), top row
// first.
BITMAPINFO topDownBitmapInfo(int width, int height);

#endif
