// call_log.cpp - what the tool does that the Wine tier cannot see from
// outside, written as JSON Lines for the comparer: each sound the tool
// plays (`sound` {path, flags}), each change of a menu item's check mark or
// greying (`menu` {id, checked, enabled}, as the device reports them), each
// program it starts (`process` {application, commandLine}), each key it
// sends (`keybd` {vk, flags}, the flags as the tool gave them) and each
// paint of the banner's text (`bannerPaint` {text}), so that a banner's
// repaints can be counted. Every event has its time t in seconds since the
// driver's start (VTALARM_T0), as the driver's and the host's events. The
// environment variable VTALARM_CALL_LOG names the file; without it nothing
// is written. Each is an event line (event_line.h), as the simulated device
// writes its events. The calls themselves go on to the desktop's own.
#include <windows.h>

#include <stdio.h>
#include <string>

#include "desktop/call_log.h"

#undef PlaySoundW
#undef CheckMenuItem
#undef EnableMenuItem
#undef DrawTextW
#undef CreateProcessW

namespace {

std::string utf8(const WCHAR* text, int count = -1) {
  if (!text || count == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, count, &out[0], n, nullptr, nullptr);
  if (count < 0 && !out.empty()) out.pop_back();  // the terminator
  return out;
}

}  // namespace

void callLog(const std::string& event, eventlog::EventJson fields) {
  // Timed as the driver's and the host's events: since VTALARM_T0.
  WCHAR t0[32];
  ULONGLONG start = GetEnvironmentVariableW(L"VTALARM_T0", t0, 32) ? _wcstoui64(t0, nullptr, 10) : 0;
  ULONGLONG ms = GetTickCount64() - start;
  WCHAR path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"VTALARM_CALL_LOG", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  FILE* f = _wfopen(path, L"ab");
  if (!f) return;
  std::string line = eventlog::eventLine(eventlog::eventObject(static_cast<int64_t>(ms), event, std::move(fields)));
  fputs((line + "\n").c_str(), f);
  fclose(f);
}

namespace {

// The item's check mark and greying, or false when there is no such item.
bool itemState(HMENU menu, UINT id, UINT flags, bool& checked, bool& enabled) {
  UINT state = GetMenuState(menu, id, flags & MF_BYPOSITION);
  if (state == static_cast<UINT>(-1)) return false;
  checked = (state & MF_CHECKED) != 0;
  enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
  return true;
}

// Makes the menu call and logs the item's state if the call changed it.
template <typename Call>
auto withMenuLog(HMENU menu, UINT id, UINT flags, Call call) {
  bool wasChecked = false, wasEnabled = false;
  bool known = itemState(menu, id, flags, wasChecked, wasEnabled);
  auto previous = call();
  bool checked = false, enabled = false;
  if (known && itemState(menu, id, flags, checked, enabled) && (checked != wasChecked || enabled != wasEnabled))
    callLog("menu", {{"id", id}, {"checked", checked}, {"enabled", enabled}});
  return previous;
}

}  // namespace

BOOL desktopPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
  if (sound)
    callLog("sound", {{"path", utf8(sound)}, {"flags", flags}, {"module", module ? eventlog::EventJson(true) : nullptr}});
  return PlaySoundW(sound, module, flags);
}

DWORD desktopCheckMenuItem(HMENU menu, UINT id, UINT check) {
  return withMenuLog(menu, id, check, [&] { return CheckMenuItem(menu, id, check); });
}

BOOL desktopEnableMenuItem(HMENU menu, UINT id, UINT enable) {
  return withMenuLog(menu, id, enable, [&] { return EnableMenuItem(menu, id, enable); });
}

int desktopDrawText(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  callLog("bannerPaint", {{"text", utf8(text, count)}});
  return DrawTextW(dc, text, count, rect, format);
}

BOOL desktopCreateProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  callLog("process", {{"application", utf8(application)}, {"commandLine", utf8(commandLine)}});
  return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inherit, flags, environment,
                        folder, startup, info);
}
