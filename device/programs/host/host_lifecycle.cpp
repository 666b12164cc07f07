// host_lifecycle.cpp - the stand-in host's start and end: its command line
// (host_command_line.h: the custom information file, then /M_LON=, /M_LAT=
// and /M_ANGLE=), the destination values TLATV8 / TLONV8 it reads from its
// registry key when it starts, centring its read-outs on the point of the
// command line and coming to the front; and ending `closeDelay` seconds
// after its main window gets a posted WM_DESTROY (never, when the delay is
// null). Only the first WM_DESTROY of a process counts.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "kernel/registry.h"
#include "programs/host/host.h"
#include "programs/host/host_command_line.h"

namespace host {

namespace {

constexpr double MAX_CLOSE_DELAY_S = 1e9;  // keeps the exit time a number of milliseconds

LONG destinationValue(const char16_t* name) {
  std::optional<DWORD> v = dev::registryDword(HKEY_CURRENT_USER, hostcontract::REGISTRY_KEY, name);
  return v ? static_cast<LONG>(*v) : 0;
}

// Processes whose end is already scheduled.
struct Closing {
  std::set<DWORD> pids;
};
std::set<DWORD>& closing() { return dev::device().state<Closing>().pids; }

}  // namespace

void hostLifecycleStart(dev::Process& process) {
  HostState& s = hostState();
  s.commandLine = process.commandLine;
  hostcontract::CommandLine<std::u16string> c = hostcontract::parseCommandLine(process.commandLine);
  s.file = c.file;
  s.destLat = destinationValue(hostcontract::DEST_LAT_VALUE);
  s.destLon = destinationValue(hostcontract::DEST_LON_VALUE);
  if (c.lon && c.lat) setHostPosition(*c.lon, *c.lat);
  if (s.mainWindow) SetForegroundWindow(s.mainWindow);
  repaintHost();
}

void hostLifecycleDestroy() {
  HostState& s = hostState();
  dev::Device& d = dev::device();
  // The window procedure runs as the host's own process.
  DWORD pid = d.current ? d.current->pid : s.pid;
  if (!s.closeDelay || closing().count(pid)) return;
  closing().insert(pid);
  double seconds = std::clamp(*s.closeDelay, 0.0, MAX_CLOSE_DELAY_S);
  uint64_t at = d.now() + static_cast<uint64_t>(std::llround(seconds * 1000.0));
  d.schedule(at, pid, "host exit", [pid] {
    dev::Device& dd = dev::device();
    closing().erase(pid);
    dev::Process* p = dd.process(pid);
    if (p && p->running) dd.endProcess(*p, 0);
    HostState& hs = hostState();
    if (hs.pid == pid) {
      hs.pid = 0;
      hs.mainWindow = nullptr;
    }
  });
}

}  // namespace host
