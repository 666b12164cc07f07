// fault_support.cpp - see fault_support.h.
#include "fault_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gdi/screen.h"

namespace faulttest {

Json faultScenario(const Json& timeline, double end, const Json& host, const Json& answers, const Json& device) {
  Json s = {
      {"device",
       {{"storageCard", CARD},
        {"registry",
         {{{"key", "HKLM\\System\\StorageManager\\Profiles\\SDMemory"}, {"name", "Folder"}, {"string", CARD}},
          {{"key", "HKCU\\Software\\Tessarine\\Vontra Digital\\VTD"},
           {"name", "MNAMV8"},
           {"string", "\\Storage Card\\Maps\\main.dat"}}}},
        {"files",
         {{{"path", "\\Program Files\\Tessarine\\VontraD10.exe"}, {"size", 100000}},
          {{"path", "\\Storage Card\\Maps\\Map\\readme.txt"}, {"text", "maps\n"}}}}}},
      {"host",
       {{"running", true},
        {"indicator", true},
        {"position", {{"lon", "139°44′28.86"}, {"lat", "35°41′22.12"}}}}},
      {"answers", Json::array({{{"dialog", "open"}, {"cancel", true}, {"after", 0}}})},
      {"timeline", timeline},
      {"end", end},
  };
  // The merge goes one level deep: a given member replaces the default one whole. A caller that
  // passes "files" loses the two files above unless it copies them into its own list first.
  for (auto it = host.begin(); it != host.end(); ++it) s["host"][it.key()] = it.value();
  for (auto it = device.begin(); it != device.end(); ++it) s["device"][it.key()] = it.value();
  // Appended, so the cancel for the start-up dialog stays ahead of a caller's own answer to a
  // later open dialog.
  for (const Json& a : answers) s["answers"].push_back(a);
  return s;
}

// With at = 1.2 the steps fall at 1.2, 1.3 and 2.2 seconds.
Json trackLogOn(double at) {
  return Json::array({{{"at", at}, {"foreground", "tool"}},
                      {{"at", at + 0.1}, {"command", 40011}},
                      {{"at", at + 1.0}, {"foreground", "host"}}});
}

Json logNoticeAnswer() { return {{"match", "軌跡ログ"}, {"answer", "ok"}, {"after", 0.5}}; }

std::vector<Json> Played::named(const std::string& event) const {
  std::vector<Json> out;
  for (const Json& e : result.events)
    if (e["event"] == event) out.push_back(e);
  return out;
}

std::string Played::fileBytes(const std::string& devicePath) const {
  // The path must start with a backslash. Left in place it would become a leading '/', and joining
  // an absolute path drops deviceRoot altogether.
  std::string relative = devicePath.substr(1);
  for (char& c : relative)
    if (c == '\\') c = '/';
  // Binary mode keeps carriage returns and line feeds as written, which checkTrackLog compares
  // byte for byte.
  std::ifstream in(deviceRoot / std::filesystem::u8path(relative), std::ios::binary);
  std::ostringstream bytes;
  // A file that did not open adds nothing here, so the result is "".
  bytes << in.rdbuf();
  return bytes.str();
}

Played play(const Json& scenario, const testsupport::TempDir& out, const Actions& actions, PixelHook pixelHook) {
  sim::Scenario s = sim::parseScenario(scenario.dump(), "fault-test.json", ".");
  sim::RunOptions options;
  options.outDir = out.path();
  // Capturing by reference is enough, because the run is over before play returns.
  options.beforeStart = [&actions, &pixelHook] {
    for (const auto& [seconds, fn] : actions)
      dev::device().schedule(static_cast<uint64_t>(std::llround(seconds * 1000)), 0, "fault action", fn);
    if (pixelHook) dev::setGetPixelObserver(pixelHook);
  };
  Played played;
  played.result = sim::runScenario(s, options);
  // The storage lies inside `out`, so the caller must keep that folder alive for as long as it
  // reads files through the result.
  played.deviceRoot = out.path() / "device";
  return played;
}

// Rounded, not cut: 1.005 * 1000 comes out just below 1005 as a double, and a plain cast would
// give 1004.
uint64_t ms(const Json& event) { return static_cast<uint64_t>(std::llround(event["t"].get<double>() * 1000)); }

namespace {

// "dd/dd/dd,dd:dd:dd,-,-," then two decimal numbers (a '-' allowed) joined
// by a comma: a track log line without its line end.
bool isTrackLogLine(const std::string& line) {
  // Here 'd' stands for any digit and every other character for itself. The shape is 22 long, so
  // the first number starts at index 22.
  const std::string shape = "dd/dd/dd,dd:dd:dd,-,-,";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  size_t at = shape.size();
  for (int field = 0; field < 2; ++field) {
    // The length is tested before the comma is read, and the same expression steps past it. After
    // "503068860" the comma is at 22 + 9 = 31.
    if (field == 1 && (at >= line.size() || line[at++] != ',')) return false;
    if (at < line.size() && line[at] == '-') ++at;
    size_t digits = at;
    while (at < line.size() && isdigit(static_cast<unsigned char>(line[at]))) ++at;
    // Refuses an empty number, and also a '-' with no digit after it.
    if (at == digits) return false;
  }
  // Nothing may follow the second number, not even a stray carriage return.
  return at == line.size();
}

}  // namespace

// Failures are recorded without stopping, and the lines come back either way. With no events for
// the path, a missing file passes as well, since both sides are empty, so a caller that needs
// lines must check for them.
std::vector<std::string> checkTrackLog(const Played& played, const std::string& devicePath) {
  std::vector<std::string> lines;
  std::string expected;
  for (const Json& f : played.named("file")) {
    if (f["path"] != devicePath) continue;
    std::string line = f["line"].get<std::string>();
    EXPECT_TRUE(isTrackLogLine(line)) << line;
    lines.push_back(line);
    expected += line + "\r\n";
  }
  EXPECT_EQ(played.fileBytes(devicePath), expected) << devicePath;
  return lines;
}

}  // namespace faulttest
