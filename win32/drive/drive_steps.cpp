// drive_steps.cpp - the timeline steps the driver plays, as a user and the
// host's receiver would on Windows:
//   position {lon, lat}        the host shows that position (arc-ms)
//   drive {from, to, seconds}  the position moves in a straight line, one
//                              update a second and one at the end, as on
//                              the device
//   host {...}                 running, position, indicator, bottomBar,
//                              layout, zoomBar, closeDelay
//   foreground "tool"/"host"   that program comes to the front
//   key up/down/left/right     press and release through the system's input
//   command N                  the menu command, refused while greyed
//   select / doubleTap N       a tap (or two) on row N of the tool's list
//   enter true / N             Enter to the list (after a tap on row N)
//   screenshot NAME            the screen as NAME (a BMP, for the docs)
//   power "online"/"offline"/"unknown" or a status byte
//                              the AC line status from now on, written to
//                              the file that VTALARM_AC_LINE names, which
//                              the tool's desktop adaptation reads
// Any other step stops the run with a message naming it.
#include <windows.h>

#include <stdio.h>

#include <cmath>
#include <sstream>

#include "app/app_texts.h"
#include "drive/drive.h"
#include "host/host_protocol.h"
#include "programs/host/host_contract.h"
#include "resource.h"

namespace {

const WCHAR* const HOST_CLASS = hostcontract::MAIN_CLASS;

struct TrackPoint {
  ULONGLONG atMs;
  LONG lon, lat;
};

struct DriveLine {
  bool active = false;
  std::vector<TrackPoint> track;  // a track's points; empty: a straight line
  size_t nextPoint = 0;
  long long lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  ULONGLONG startMs = 0, durationMs = 0, nextMs = 0;  // relative to the step
  ULONGLONG startTick = 0;
} driveLine;

LONG coordinate(const Json& v) { return static_cast<LONG>(v.get<long long>()); }

void notifyHost() {
  writeHostState();
  HWND h = FindWindowW(HOST_CLASS, nullptr);
  if (h) PostMessageW(h, HOST_RELOAD, 0, 0);
}

// The tool samples the read-outs pixel by pixel once a tick, and a host
// repainting them meanwhile would give it half of each: a new position is
// shown between the tool's reads. The reads come a tick period apart and
// just before the coordinate label changes, so the phase is known from the
// label's last change; a position waits (at most a tick) until it is clear
// of the next read.
const double TICK_S = 0.998;
const double READ_CLEAR_BEFORE_S = 0.15;  // of the label's change, the read's end
const double READ_CLEAR_AFTER_S = 0.2;    // before the next read begins
bool positionWaiting = false;
LONG waitingLon = 0, waitingLat = 0;

bool clearOfRead() {
  double changed = lastCoordChange();
  if (changed <= 0) return true;
  double phase = std::fmod(nowSeconds() - changed, TICK_S);
  return phase >= READ_CLEAR_BEFORE_S && phase <= TICK_S - READ_CLEAR_AFTER_S;
}

void flushPosition() {
  if (!positionWaiting || !clearOfRead()) return;
  positionWaiting = false;
  D.host.lon = waitingLon;
  D.host.lat = waitingLat;
  notifyHost();
}

void showPosition(LONG lon, LONG lat) {
  positionWaiting = true;
  waitingLon = lon;
  waitingLat = lat;
  flushPosition();
}

void applyHost(const Json& v, const std::string& place) {
  for (auto& [k, x] : v.items()) {
    if (k == "position") {
      if (x.contains("lon")) D.host.lon = coordinate(x["lon"]);
      if (x.contains("lat")) D.host.lat = coordinate(x["lat"]);
      driveLine.active = false;
      positionWaiting = false;
    } else if (k == "indicator") D.host.indicator = x.get<bool>();
    else if (k == "bottomBar") D.host.bottomBar = x.get<bool>();
    else if (k == "layout") D.host.layoutB = x.get<std::string>() == "b";
    else if (k == "closeDelay") D.host.closeDelayMs = x.is_null() ? -1 : static_cast<int>(x.get<double>() * 1000);
    else if (k == "zoomBar") {
      D.host.zoomBar = !x.is_null() && x.value("present", true);
      if (x.is_object() && x.contains("rect"))
        D.host.zoomRect = RECT{coordinate(x["rect"][0]), coordinate(x["rect"][1]), coordinate(x["rect"][2]),
                               coordinate(x["rect"][3])};
      if (x.is_object() && x.contains("knobRow")) D.host.knobRow = x["knobRow"].get<int>();
    } else if (k != "running") fail(place + "." + k + ": not played on Wine");
  }
  notifyHost();
  if (v.contains("running")) {
    if (v["running"].get<bool>()) startHost();
    else if (D.hostProcess) TerminateProcess(D.hostProcess, 0);
  }
}

HWND toolList() {
  HWND main = toolMainWindow();
  return main ? GetDlgItem(main, IDC_POINT_LIST) : nullptr;
}

// A tap at the middle of a row, as the list's own mouse messages.
bool tapRow(int row, bool twice, const std::string& input) {
  emit("input", {{"input", input}, {"row", row}});
  HWND list = toolList();
  if (!list) {
    emit("ignored", {{"input", input}, {"row", row}, {"reason", "the tool has no list"}});
    return false;
  }
  DWORD_PTR height = 0, top = 0;
  SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 2000, &height);
  SendMessageTimeoutW(list, LB_GETTOPINDEX, 0, 0, SMTO_ABORTIFHUNG, 2000, &top);
  LPARAM at = MAKELPARAM(10, static_cast<int>((row - static_cast<int>(top)) * height + height / 2));
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  if (twice) {
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
  }
  return true;
}

void pressKey(WORD vk) {
  keybd_event(static_cast<BYTE>(vk), 0, 0, 0);
  keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
}

// The item's greying as the tool's call log last gave it (Wine keeps a
// program's menus to itself, so GetMenuState from here finds nothing).
bool greyedInCallLog(UINT command) {
  WCHAR path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VTALARM_CALL_LOG", path, MAX_PATH)) return false;
  std::istringstream in(readFile(path));
  bool greyed = false;
  std::string line;
  while (std::getline(in, line)) {
    Json e = Json::parse(line, nullptr, false);
    if (e.is_object() && e.value("event", "") == "menu" && e.value("id", 0u) == command)
      greyed = !e.value("enabled", true);
  }
  return greyed;
}

bool commandGreyed(HWND main, UINT command) {
  HMENU menu = GetMenu(main);
  UINT state = menu ? GetMenuState(menu, command, MF_BYCOMMAND) : static_cast<UINT>(-1);
  if (state != static_cast<UINT>(-1)) return (state & (MF_GRAYED | MF_DISABLED)) != 0;
  return greyedInCallLog(command);
}

}  // namespace

HWND toolMainWindow() {
  HWND w = FindWindowW(APP_WINDOW_CLASS, nullptr);
  DWORD pid = 0;
  if (w) GetWindowThreadProcessId(w, &pid);
  return pid == D.toolPid ? w : nullptr;
}

void writeHostState() {
  FILE* f = _wfopen(D.hostStatePath.c_str(), L"wb");
  if (!f) fail("cannot write " + utf8(D.hostStatePath));
  const HostKnobs& h = D.host;
  fprintf(f, "lon %ld\nlat %ld\nindicator %d\nbottomBar %d\nlayout %s\nzoomBar %d\nzoomRect %ld %ld %ld %ld\n",
          h.lon, h.lat, h.indicator ? 1 : 0, h.bottomBar ? 1 : 0, h.layoutB ? "b" : "a", h.zoomBar ? 1 : 0,
          h.zoomRect.left, h.zoomRect.top, h.zoomRect.right, h.zoomRect.bottom);
  fprintf(f, "knobRow %d\nknobColour %lu\ncloseDelay %d\n", h.knobRow, static_cast<unsigned long>(h.knobColour),
          h.closeDelayMs);
  fclose(f);
}

void startHost() {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::wstring line;
  writeHostState();
  // Only this host knows it was started by the driver, not by the tool.
  SetEnvironmentVariableW(L"VTALARM_STARTED_BY", L"driver");
  BOOL started = CreateProcessW(D.hostPath.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"VTALARM_STARTED_BY", nullptr);
  if (!started) fail("cannot start the host " + utf8(D.hostPath));
  CloseHandle(pi.hThread);
  D.hostProcess = pi.hProcess;
  emit("hostStart", {{"exe", utf8(D.hostPath.substr(2))}});
  // Polls until its window is up, so that later steps find it.
  ULONGLONG until = GetTickCount64() + 20000;
  while (!FindWindowW(HOST_CLASS, nullptr)) {
    if (GetTickCount64() > until) fail("the host's window did not appear within 20 s");
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) fail("the host ended at start");
  }
}

namespace {

// A CSV track beside the scenario: "seconds,lon,lat" a line, lon and lat
// in arc-milliseconds; blank lines and lines starting with '#' are passed
// over.
std::vector<TrackPoint> readTrack(const std::string& name, const std::string& place) {
  std::wstring path = D.scenarioFolder + L"\\" + wide(name);
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) fail(place + ".drive.track: cannot read " + name);
  std::vector<TrackPoint> points;
  char text[256];
  while (fgets(text, sizeof text, f)) {
    double seconds = 0;
    long lon = 0, lat = 0;
    if (text[0] == '#' || text[0] == '\r' || text[0] == '\n') continue;
    if (sscanf(text, "%lf,%ld,%ld", &seconds, &lon, &lat) != 3) {
      fclose(f);
      fail(place + ".drive.track: only \"seconds,lon,lat\" lines in arc-milliseconds are played on Wine");
    }
    points.push_back({static_cast<ULONGLONG>(seconds * 1000.0 + 0.5), lon, lat});
  }
  fclose(f);
  return points;
}

void advanceTrack(ULONGLONG elapsed) {
  while (driveLine.nextPoint < driveLine.track.size() && driveLine.track[driveLine.nextPoint].atMs <= elapsed) {
    const TrackPoint& p = driveLine.track[driveLine.nextPoint++];
    showPosition(p.lon, p.lat);
  }
  if (driveLine.nextPoint == driveLine.track.size()) driveLine.active = false;
}

}  // namespace

void advanceDrives() {
  flushPosition();
  if (!driveLine.active) return;
  ULONGLONG elapsed = GetTickCount64() - driveLine.startTick;
  if (!driveLine.track.empty()) {
    advanceTrack(elapsed);
    return;
  }
  if (elapsed < driveLine.nextMs) return;
  ULONGLONG at = driveLine.nextMs < driveLine.durationMs ? driveLine.nextMs : driveLine.durationMs;
  long long lon = driveLine.lon0 + (driveLine.lon1 - driveLine.lon0) * static_cast<long long>(at) / static_cast<long long>(driveLine.durationMs);
  long long lat = driveLine.lat0 + (driveLine.lat1 - driveLine.lat0) * static_cast<long long>(at) / static_cast<long long>(driveLine.durationMs);
  showPosition(static_cast<LONG>(lon), static_cast<LONG>(lat));
  if (at == driveLine.durationMs) driveLine.active = false;
  else driveLine.nextMs += 1000;
}

void setPower(const Json& v, const std::string& place) {
  WCHAR path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VTALARM_AC_LINE", path, MAX_PATH)) fail(place + ": VTALARM_AC_LINE is not set");
  char status = '?';
  if (v.is_string()) status = v == "online" ? '1' : v == "offline" ? '0' : '?';
  else if (v.is_number()) status = v == 1 ? '1' : v == 0 ? '0' : '?';
  FILE* f = _wfopen(path, L"wb");
  if (!f) fail(place + ": cannot write the AC line file");
  fputc(status, f);
  fclose(f);
}

void runStep(const std::string& name, const Json& v, const std::string& place) {
  if (name == "position") {
    driveLine.active = false;
    showPosition(v.contains("lon") ? coordinate(v["lon"]) : D.host.lon, v.contains("lat") ? coordinate(v["lat"]) : D.host.lat);
  } else if (name == "drive") {
    driveLine = DriveLine{};
    driveLine.active = true;
    driveLine.startTick = GetTickCount64();
    if (v.contains("track")) {
      driveLine.track = readTrack(v["track"].get<std::string>(), place);
      advanceDrives();
      return;
    }
    if (!v.contains("from") || !v.contains("to")) fail(place + ".drive: only {from, to, seconds} or {track} is played on Wine");
    driveLine.lon0 = coordinate(v["from"]["lon"]);
    driveLine.lat0 = coordinate(v["from"]["lat"]);
    driveLine.lon1 = coordinate(v["to"]["lon"]);
    driveLine.lat1 = coordinate(v["to"]["lat"]);
    driveLine.durationMs = static_cast<ULONGLONG>(v["seconds"].get<double>() * 1000.0 + 0.5);
    driveLine.nextMs = 0;
    driveLine.startTick = GetTickCount64();
    advanceDrives();
  } else if (name == "host") {
    applyHost(v, place);
  } else if (name == "foreground") {
    std::string which = v.get<std::string>();
    emit("input", {{"input", "foreground"}, {"program", which}});
    HWND target = which == "tool" ? toolMainWindow() : FindWindowW(HOST_CLASS, nullptr);
    if (target) SetForegroundWindow(target);
    else emit("ignored", {{"input", "foreground"}, {"program", which}, {"reason", "the program is not running"}});
  } else if (name == "key") {
    std::string k = v.get<std::string>();
    WORD vk = k == "up" ? VK_UP : k == "down" ? VK_DOWN : k == "left" ? VK_LEFT : k == "right" ? VK_RIGHT : 0;
    if (!vk) fail(place + ".key: not played on Wine: " + k);
    emit("input", {{"input", "key"}, {"key", k}});
    pressKey(vk);
  } else if (name == "command") {
    UINT command = v.get<UINT>();
    emit("input", {{"input", "command"}, {"command", command}});
    // The menu is the tool's window's: out of reach while another program
    // is in front, and refusing greyed items and input during a box.
    HWND main = toolMainWindow();
    DWORD front = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &front);
    if (!main || front != D.toolPid)
      emit("ignored", {{"input", "command"}, {"command", command}, {"reason", "the program is not in front"}});
    else if (commandGreyed(main, command) || !IsWindowEnabled(main))
      emit("ignored", {{"input", "command"}, {"command", command}, {"reason", "refused"}});
    else PostMessageW(main, WM_COMMAND, command, 0);
  } else if (name == "select" || name == "doubleTap") {
    tapRow(v.get<int>(), name == "doubleTap", name);
  } else if (name == "enter") {
    if (v.is_number() && !tapRow(v.get<int>(), false, "select")) return;
    emit("input", {{"input", "enter"}});
    HWND list = toolList();
    if (list) {
      PostMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageW(list, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
  } else if (name == "power") {
    emit("input", {{"input", "power"}, {"status", v}});
    setPower(v, place);
  } else if (name == "screenshot") {
    std::wstring path = D.outFolder + L"\\" + wide(v.get<std::string>());
    if (saveScreen(path)) emit("screenshot", {{"path", v.get<std::string>()}});
  } else {
    fail(place + "." + name + ": not played on Wine");
  }
}
