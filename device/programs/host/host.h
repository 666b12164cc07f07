// host.h - the stand-in host map application: a reactive program of the
// device that answers the identifiers the tool relies on (window classes,
// posted commands, registry values, command line, screen layout) and draws
// a screen the tool can read. Its state is set from the scenario's `host`
// object and changed by timeline steps.
//
// The program is split by concern:
//   host.cpp           program, main window, state, scenario configuration
//   host_screen.cpp    the screen: map, coordinate read-outs, bottom bar,
//                      indicator
//   host_lifecycle.cpp command line, registry values at start, centring on
//                      a point, ending after a posted WM_DESTROY
//   host_zoom.cpp      the zoom bar with its knob and the status window
//   host_readout.cpp   the read-out texts of positions and back
//   host_glyphs.cpp    the read-outs drawn into the framebuffer
//   readout_font.cpp   the read-out font itself, shared with the Win32 host
// and, pure and shared with the Win32 host, the runner and the driver:
//   host_contract.h    the host's classes, registry values, executable name,
//                      command-line options and screen places
//   host_command_line.h  reading the command line
//   host_colours.h     the screen's colours
#ifndef VTALARM_DEVICE_PROGRAMS_HOST_HOST_H
#define VTALARM_DEVICE_PROGRAMS_HOST_HOST_H

#include <optional>
#include <string>
#include <vector>

#include "core/device.h"
#include "programs/host/host_readout.h"

namespace host {

struct ZoomBar {
  bool present = true;
  RECT rect{};                 // screen rectangle of the bar's window
  int knobRow = -1;            // screen row of the knob's top, -1: no knob drawn
  COLORREF knobColour = 0xFFFFFF;
};

struct HostState {
  // Start state and changes from the scenario.
  std::string layout = "a";    // scale 2 read-out layout: "a" (phase 0) or "b" (phase 1)
  bool bottomBar = true;       // the bar along the bottom edge is in place
  bool indicator = false;      // the fix indicator at the top right is lit
  ZoomBar zoomBar;
  std::optional<double> closeDelay = 1.0;  // seconds from WM_DESTROY to exit; empty: never
  LONG lon = 0;                // position shown, arc-milliseconds
  LONG lat = 0;
  // Read-out texts drawn instead of the position (e.g. malformed ones);
  // empty: drawn from lon / lat.
  std::u16string lonText;
  std::u16string latText;
  // What happened to the running host.
  DWORD pid = 0;               // the running host process, 0 when none
  HWND mainWindow = nullptr;
  std::u16string commandLine;
  // Read when the host starts (host_lifecycle.cpp): the custom information
  // file of its command line, and TLATV8 / TLONV8 (0 when missing).
  std::u16string file;
  LONG destLat = 0;
  LONG destLon = 0;
  std::vector<WPARAM> commands;  // WM_COMMAND numbers received, in order
  std::vector<POINT> statusTaps; // taps (down and up) the status window received
};

// The state of the stand-in host on the current device.
HostState& hostState();

// Adds the host to the device's program table (file names VontraD<n>.exe).
void installHostProgram();
// Sets the start state from a scenario's `host` object (keys as checked by
// the runner); call before the host starts, or later to change it.
void configureHost(const dev::Json& host);
// Changes the position shown and repaints the read-outs when in front.
void setHostPosition(LONG lon, LONG lat);
// The same for a scenario's position {lon, lat}, each arc-milliseconds or
// a read-out text drawn as it is (malformed ones included); a missing part
// stays as it was.
void setHostPosition(const dev::Json& position);
// Repaints the whole host screen when the host is the foreground program.
void repaintHost();

// The program's name in the device's program table.
inline constexpr const char* HOST_PROGRAM = "host";
// True for the host's executable names: "VontraD<n>.exe", any case.
bool isHostFileName(const std::u16string& fileName);

// ---- host_screen.cpp ----
// Where the read-outs lie on the current screen.
struct ReadoutLayout {
  int scale = 1;            // 1 below 480 pixels of screen width, else 2
  std::string name = "1";   // "1" at scale 1; the host's layout "a" or "b" at scale 2
  POINT lon{};              // origin (top left) of the first character cell
  POINT lat{};
  POINT reference{};        // a pixel that always shows the read-outs' background
  RECT panel{};             // the read-outs' background
};
ReadoutLayout readoutLayout();
// True when the device has the ClearType key: the read-outs are smoothed.
bool clearTypeOn();
void paintHostScreen();
// Repaints the read-outs' panel and both texts (lonText / latText, else
// readoutText of lon / lat).
void paintReadouts();

// ---- host_glyphs.cpp ----
// Draws both read-out texts with the read-out font at their places of the
// layout (the first cell's origin); characters without a glyph are blank
// cells as wide as a digit.
void drawReadoutTexts(const ReadoutLayout& layout, const std::u16string& lon, const std::u16string& lat);

// ---- host_lifecycle.cpp ----
// Called once when the host process starts, after its main window exists.
void hostLifecycleStart(dev::Process& process);
// Called when the main window receives WM_DESTROY.
void hostLifecycleDestroy();

// ---- host_zoom.cpp ----
// Creates the zoom bar and status windows (when present) after the main
// window; paints the knob as part of the screen.
void hostZoomCreate(HWND mainWindow);
void paintZoomBar();
// Sets hostState().zoomBar from the scenario's `zoomBar` value (null: no
// zoom bar; an object {rect, knobRow, knobColour, present}); when the host
// runs, its zoom bar window follows at once.
void configureZoomBar(const dev::Json& zoomBar);
// The main window's procedure hands every WM_COMMAND it gets here.
void hostCommand(WPARAM command);

}  // namespace host

#endif
