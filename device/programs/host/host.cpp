// host.cpp - the stand-in host as a program of the device: its file names,
// its main window (hostcontract::MAIN_CLASS, the whole screen, in front
// from the start), its state on the current device, the configuration from
// a scenario's `host` object (the read-out texts are host_readout.cpp's).
//
// The host paints only while its main window is the foreground window: the
// device has no compositor, so a host behind the tool's window must not
// paint over it. Coming to the front repaints it (the window is invalidated
// on activation).
#include "programs/host/host.h"

#include <windows.h>

#include "gdi/screen.h"
#include "kernel/processes.h"
#include "programs/host/host_contract.h"

namespace host {

namespace {

bool inFront() {
  HostState& s = hostState();
  dev::Device& d = dev::device();
  dev::Process* p = d.process(s.pid);
  return s.mainWindow && p && p->running && d.foreground == s.mainWindow;
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      if (inFront()) paintHostScreen();
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole screen
    case WM_COMMAND:
      hostCommand(wParam);
      return 0;
    case WM_DESTROY:
      hostLifecycleDestroy();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void startHost(dev::Process& process) {
  HostState& s = hostState();
  s.pid = process.pid;
  WNDCLASSW cls{};
  cls.lpfnWndProc = mainProc;
  cls.hInstance = process.instance;
  cls.lpszClassName = hostcontract::MAIN_CLASS;
  RegisterClassW(&cls);
  // Visible at creation, so it comes to the front at once.
  s.mainWindow = CreateWindowExW(0, hostcontract::MAIN_CLASS, hostcontract::MAIN_TITLE, WS_VISIBLE, 0, 0, dev::screenWidth(), dev::screenHeight(),
                                 nullptr, nullptr, process.instance, nullptr);
  hostZoomCreate(s.mainWindow);
  hostLifecycleStart(process);
}

// The value of a read-out in a scenario: arc-milliseconds or a text.
void positionPart(const dev::Json& v, LONG& value, std::u16string& text) {
  if (v.is_string()) {
    text = dev::utf16(v.get<std::string>());
    value = readoutValue(text).value_or(0);
  } else if (v.is_number()) {
    value = v.get<LONG>();
    text.clear();
  }
}

void setPosition(const dev::Json& p) {
  HostState& s = hostState();
  if (!p.is_object()) return;
  if (p.contains("lon")) positionPart(p["lon"], s.lon, s.lonText);
  if (p.contains("lat")) positionPart(p["lat"], s.lat, s.latText);
}

}  // namespace

HostState& hostState() { return dev::device().state<HostState>(); }

bool isHostFileName(const std::u16string& fileName) {
  return hostcontract::isHostFileName(fileName.c_str(), fileName.size());
}

void installHostProgram() {
  dev::Program program;
  program.name = HOST_PROGRAM;
  program.matches = isHostFileName;
  program.start = startHost;
  dev::installProgram(std::move(program));
}

void configureHost(const dev::Json& host) {
  if (!host.is_object()) return;
  HostState& s = hostState();
  if (host.contains("layout")) s.layout = host["layout"].get<std::string>();
  if (host.contains("bottomBar")) s.bottomBar = host["bottomBar"].get<bool>();
  if (host.contains("indicator")) s.indicator = host["indicator"].get<bool>();
  if (host.contains("closeDelay")) {
    const dev::Json& c = host["closeDelay"];
    s.closeDelay = c.is_null() ? std::nullopt : std::optional<double>(c.get<double>());
  }
  if (host.contains("position")) setPosition(host["position"]);
  // The zoom bar repaints the screen itself; without it, repaint here.
  if (host.contains("zoomBar")) configureZoomBar(host["zoomBar"]);
  else repaintHost();
}

void setHostPosition(LONG lon, LONG lat) {
  HostState& s = hostState();
  s.lon = lon;
  s.lat = lat;
  s.lonText.clear();
  s.latText.clear();
  if (inFront()) paintReadouts();
}

void setHostPosition(const dev::Json& position) {
  setPosition(position);
  if (inFront()) paintReadouts();
}

void repaintHost() {
  if (inFront()) paintHostScreen();
}

}  // namespace host
