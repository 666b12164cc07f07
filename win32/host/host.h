// host.h - the Win32 stand-in host map application: its state and the
// pieces of the program (host_main.cpp: windows, messages and the log;
// host_paint.cpp: the screen; host_state.cpp: the state file and the
// command line).
#ifndef VTALARM_WIN32_HOST_HOST_H
#define VTALARM_WIN32_HOST_HOST_H

#include <windows.h>

#include <string>

#include "common/win32_common.h"

struct HostScreen {
  LONG lon = 0, lat = 0;
  bool indicator = false;
  bool bottomBar = true;
  bool layoutB = false;
  bool zoomBar = true;
  RECT zoomRect{};         // screen rectangle of the bar; empty: the default place
  int knobRow = -1;        // screen row of the knob's top
  COLORREF knobColour = 0xFFFFFF;
  int closeDelayMs = 1000; // from a posted WM_DESTROY to the end; -1: never
};

extern HostScreen Host;

// ---- host_state.cpp ----
// Reads the state file named by the environment (nothing when none); with
// keepKnob the knob stays where taps put it unless the bar moved.
void readHostState(bool keepKnob);
// The first word (quoted or not) and the /M_LON= and /M_LAT= values of a
// command line; lon and lat stay untouched when missing.
void parseHostCommandLine(const std::wstring& line, std::wstring& file, LONG& lon, LONG& lat, bool& hasPoint);
std::string jsonString(const std::string& utf8Text);

// ---- host_paint.cpp ----
int screenScale();
RECT defaultZoomRect();
RECT statusRect();
// Paints the whole host screen into the window's device context.
void paintHost(HDC dc);
// The read-outs' panel, for repainting only it.
RECT readoutPanel();

// ---- host_main.cpp ----
void hostLog(const std::string& jsonFields);

#endif
