// host.h - the Win32 stand-in host map application: its state and the
// pieces of the program (host_main.cpp: windows, messages, the command
// line and the log; host_paint.cpp: the screen; host_state.cpp: the state
// file). Its classes, registry values, command line and screen places are
// the simulated host's (programs/host/host_contract.h).
#ifndef VTALARM_WIN32_HOST_HOST_H
#define VTALARM_WIN32_HOST_HOST_H

#include <windows.h>

#include <string>

#include "common/win32_common.h"
#include "event_line.h"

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

// ---- host_paint.cpp ----
int screenScale();
RECT defaultZoomRect();
RECT statusRect();
// Paints the whole host screen into the window's device context.
void paintHost(HDC dc);
// The read-outs' panel, for repainting only it.
RECT readoutPanel();

// ---- host_main.cpp ----
// Appends an event line (event_line.h) to the file VTALARM_HOST_LOG names,
// "t" counted from VTALARM_T0.
void hostLog(const std::string& event, eventlog::EventJson fields);

#endif
