// host_lifecycle.cpp - the stand-in host's start and end: its command line
// (the custom information file in double quotes, then /M_LON=, /M_LAT= and
// /M_ANGLE=), the destination values TLATV8 / TLONV8 it reads from its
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

namespace host {

namespace {

constexpr const char16_t* REGISTRY_KEY = u"Software\\Tessarine\\Vontra Digital\\VTD";
constexpr const char16_t* DEST_LAT_VALUE = u"TLATV8";
constexpr const char16_t* DEST_LON_VALUE = u"TLONV8";
constexpr double MAX_CLOSE_DELAY_S = 1e9;  // keeps the exit time a number of milliseconds

struct CommandLine {
  std::u16string file;
  std::optional<LONG> lon;
  std::optional<LONG> lat;
  std::optional<LONG> angle;
};

// A decimal number with an optional sign, the whole text; null otherwise
// (or when it does not fit 32 bits).
std::optional<LONG> parseNumber(const std::u16string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<LONG>(value);
}

// The file: the text between the first pair of double quotes, or the first
// word when it is not quoted. Then options "/NAME=value" split by blanks;
// unknown or malformed ones are passed over.
CommandLine parseCommandLine(const std::u16string& line) {
  CommandLine c;
  size_t i = line.find_first_not_of(u' ');
  if (i == std::u16string::npos) return c;
  if (line[i] == u'"') {
    size_t close = line.find(u'"', i + 1);
    c.file = line.substr(i + 1, close == std::u16string::npos ? std::u16string::npos : close - i - 1);
    i = close == std::u16string::npos ? line.size() : close + 1;
  } else if (line[i] != u'/') {
    size_t end = line.find(u' ', i);
    c.file = line.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
    i = end == std::u16string::npos ? line.size() : end;
  }
  while (i < line.size()) {
    size_t start = line.find_first_not_of(u' ', i);
    if (start == std::u16string::npos) break;
    size_t end = line.find(u' ', start);
    std::u16string word = line.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    i = end == std::u16string::npos ? line.size() : end;
    size_t eq = word.find(u'=');
    if (word.empty() || word[0] != u'/' || eq == std::u16string::npos) continue;
    std::u16string name = word.substr(1, eq - 1);
    std::optional<LONG> value = parseNumber(word.substr(eq + 1));
    if (!value) continue;
    if (dev::sameName(name, u"M_LON")) c.lon = value;
    else if (dev::sameName(name, u"M_LAT")) c.lat = value;
    else if (dev::sameName(name, u"M_ANGLE")) c.angle = value;
  }
  return c;
}

LONG destinationValue(const char16_t* name) {
  std::optional<DWORD> v = dev::registryDword(HKEY_CURRENT_USER, REGISTRY_KEY, name);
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
  CommandLine c = parseCommandLine(process.commandLine);
  s.file = c.file;
  s.destLat = destinationValue(DEST_LAT_VALUE);
  s.destLon = destinationValue(DEST_LON_VALUE);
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
