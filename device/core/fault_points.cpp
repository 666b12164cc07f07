// fault_points.cpp - the table of fault points and what each failure does.
#include "core/fault_points.h"

#include <algorithm>

namespace dev {

namespace {

// What the failing call gives the caller is the platform's own failure
// result for that call (null handle, FALSE, an error code), set by the call.
const std::vector<std::string> FAULT_POINTS = {
    "CreateFileW",            // INVALID_HANDLE_VALUE
    "CreateFontIndirectW",    // null font
    "CreateMutexW",           // null handle
    "CreateProcessW",         // FALSE, no process
    "CreateWindowExW",        // null window
    "FindFirstFileW",         // INVALID_HANDLE_VALUE
    "GetDC",                  // null context
    "GetFileAttributesW",     // INVALID_FILE_ATTRIBUTES
    "GetOpenFileNameW",       // FALSE, as if cancelled
    "GetSystemPowerStatusEx2",  // 0 bytes
    "GetWindowRect",          // FALSE
    "LB_ADDSTRING",           // LB_ERRSPACE
    "MessageBoxW",            // 0
    "PlaySoundW",             // FALSE, no sound
    "PostMessageW",           // FALSE
    "RegOpenKeyExW",          // an error code
    "RegQueryValueExW",       // an error code
    "RegSetValueExW",         // an error code
    "RegisterClassW",         // 0
    "SHCreateMenuBar",        // FALSE
    "SetTimer",               // 0
    "SetWindowsHookExW",      // null hook
    "UnhookWindowsHookEx",    // FALSE
    "_wfopen",                // null stream
};

}  // namespace

const std::vector<std::string>& faultPointNames() { return FAULT_POINTS; }

bool isFaultPoint(const std::string& name) {
  return std::find(FAULT_POINTS.begin(), FAULT_POINTS.end(), name) != FAULT_POINTS.end();
}

std::string faultPointList() {
  std::string list;
  for (const std::string& name : FAULT_POINTS) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace dev
