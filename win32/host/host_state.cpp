// host_state.cpp - the Win32 stand-in host's state file (see
// host_protocol.h).
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_protocol.h"

// Holds the one screen state that the windows and the painting share, and updates it from a text
// file of settings. A key the file leaves out keeps its present value, so a reload changes only
// what is listed.
HostScreen Host;

namespace {

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void readHostState(bool keepKnob) {
  WCHAR path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(HOST_STATE_VARIABLE, path, MAX_PATH);
  // A result of MAX_PATH or more means the path did not fit; Host then stays as it is.
  if (n == 0 || n >= MAX_PATH) return;
  FILE* file = _wfopen(path, L"rb");
  if (!file) return;
  RECT oldRect = Host.zoomRect;
  // Kept aside until the whole file is read, since zoomRect may come after knobRow.
  int knob = Host.knobRow;
  char line[256];
  while (fgets(line, sizeof line, file)) {
    char key[64];
    long a = 0, b = 0, c = 0, d = 0;
    char word[16] = "";
    if (sscanf(line, "%63s", key) != 1) continue;
    const char* rest = line + strlen(key);
    if (!strcmp(key, "lon")) Host.lon = strtol(rest, nullptr, 10);
    else if (!strcmp(key, "lat")) Host.lat = strtol(rest, nullptr, 10);
    else if (!strcmp(key, "indicator")) Host.indicator = strtol(rest, nullptr, 10) != 0;
    else if (!strcmp(key, "bottomBar")) Host.bottomBar = strtol(rest, nullptr, 10) != 0;
    else if (!strcmp(key, "zoomBar")) Host.zoomBar = strtol(rest, nullptr, 10) != 0;
    else if (!strcmp(key, "layout") && sscanf(rest, "%15s", word) == 1) Host.layoutB = !strcmp(word, "b");
    else if (!strcmp(key, "zoomRect") && sscanf(rest, "%ld %ld %ld %ld", &a, &b, &c, &d) == 4) Host.zoomRect = RECT{a, b, c, d};
    else if (!strcmp(key, "knobRow")) knob = static_cast<int>(strtol(rest, nullptr, 10));
    else if (!strcmp(key, "knobColour")) Host.knobColour = static_cast<COLORREF>(strtoul(rest, nullptr, 10));
    else if (!strcmp(key, "closeDelay")) Host.closeDelayMs = static_cast<int>(strtol(rest, nullptr, 10));
  }
  fclose(file);
  // A tap moves the knob without touching the file: tapped to row 140 while the file says 100, a
  // reload with keepKnob leaves 140 unless zoomRect changed.
  if (!keepKnob || !sameRect(oldRect, Host.zoomRect)) Host.knobRow = knob;
}
