// companions.h - the two outside programs the tool only starts: the
// companion search application (VTS.EXE) and the system web browser
// (iexplore.exe). Both are reactive programs of the device that open one
// window (the screen below the task bar) with a title and a few lines of
// text; closing the window ends them with exit code 0.
#ifndef VTALARM_DEVICE_PROGRAMS_COMPANIONS_H
#define VTALARM_DEVICE_PROGRAMS_COMPANIONS_H

#include <string>
#include <vector>

#include "core/device.h"

namespace dev {

inline constexpr const char* SEARCH_APP_PROGRAM = "search app";
inline constexpr const char16_t* SEARCH_APP_FILE_NAME = u"VTS.EXE";  // matched case-insensitively
inline constexpr const char16_t* SEARCH_APP_WINDOW_CLASS = u"VTSearch";
inline constexpr const char* BROWSER_PROGRAM = "browser";
inline constexpr const char16_t* BROWSER_FILE_NAME = u"iexplore.exe";  // matched case-insensitively
inline constexpr const char16_t* BROWSER_WINDOW_CLASS = u"BrowserMain";
inline constexpr const char16_t* BROWSER_DEVICE_PATH = u"\\Windows\\iexplore.exe";

// Add the programs to the device's program table.
void installSearchAppProgram();
void installBrowserProgram();

// companion_window.cpp: opens the window of a companion
// program in the calling (starting) process: its class, title and lines.
HWND openCompanionWindow(const std::u16string& windowClass, const std::u16string& title,
                         const std::vector<std::u16string>& lines);

}  // namespace dev

#endif
