// drive_main.cpp - vtdrive.exe SCENARIO EVENTS CANDIDATES OUT: plays a
// scenario's subset that Wine can show on the tool and the Win32 stand-in
// host, and writes what it observes as JSON Lines events to EVENTS.
// CANDIDATES holds, one a line (UTF-8), the banner texts to tell apart;
// OUT is the folder for screenshots. The files of `device.files` are put
// on the drive by the caller; the driver writes `device.registry` (with the
// ClearType key and the storage-card folder), the host's start state, then
// starts the host (when `host.running`) and the tool, plays the timeline
// in real time, and at `end` exits the tool through its menu as a user
// would. Every wait polls with a time-out.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "drive/drive.h"
#include "programs/host/host_contract.h"
#include "resource.h"

std::string readFile(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) fail("cannot read " + utf8(path));
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

namespace {

const DWORD POLL_MS = 40;
const double EXIT_TIMEOUT_S = 15;
const WCHAR SDMEMORY_KEY[] = L"System\\StorageManager\\Profiles\\SDMemory";

void writeRegistry(HKEY root, const std::wstring& key, const std::wstring& name, const Json& entry) {
  HKEY k;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    fail("cannot create the registry key " + utf8(key));
  if (entry.contains("dword")) {
    DWORD v = static_cast<DWORD>(entry["dword"].get<long long>());
    RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  } else if (entry.contains("string")) {
    std::wstring v = wide(entry["string"].get<std::string>());
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
  }
  RegCloseKey(k);
}

// The keys a scenario sets start out missing, as on a fresh device.
void clearRegistry() {
  RegDeleteTreeW(HKEY_CURRENT_USER, hostcontract::REGISTRY_ROOT_KEY);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, hostcontract::CLEARTYPE_REGISTRY_KEY);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"System\\StorageManager");
}

void setUpRegistry() {
  clearRegistry();
  const Json& device = D.scenario.value("device", Json::object());
  if (device.value("clearType", false)) {
    HKEY k;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, hostcontract::CLEARTYPE_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &k, nullptr) == ERROR_SUCCESS)
      RegCloseKey(k);
  }
  if (device.contains("storageCard") && device["storageCard"].is_string())
    writeRegistry(HKEY_LOCAL_MACHINE, SDMEMORY_KEY, L"Folder", Json{{"string", device["storageCard"]}});
  for (const Json& r : device.value("registry", Json::array())) {
    std::string key = r["key"].get<std::string>();
    HKEY root = HKEY_CURRENT_USER;
    for (const char* prefix : {"HKEY_LOCAL_MACHINE\\", "HKLM\\", "HKEY_CURRENT_USER\\", "HKCU\\"}) {
      std::string p = prefix;
      if (key.compare(0, p.size(), p) == 0) {
        root = p.find("LOCAL") != std::string::npos || p == "HKLM\\" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        key = key.substr(p.size());
        break;
      }
    }
    writeRegistry(root, wide(key), wide(r["name"].get<std::string>()), r);
  }
}

// The host that runs, as on the device: of the host executables the
// scenario lists (hostcontract::isHostFileName), the one with the highest
// n, the first of those that share it; without any, hostcontract::DEFAULT_EXE.
std::wstring hostExecutable(const Json& device) {
  std::wstring best;
  unsigned long long bestVersion = 0;
  for (const Json& f : device.value("files", Json::array())) {
    std::wstring path = wide(f.value("path", ""));
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (!hostcontract::isHostFileName(name.c_str(), name.size())) continue;
    unsigned long long version = hostcontract::hostFileVersion(name.c_str(), name.size());
    if (best.empty() || version > bestVersion) best = path, bestVersion = version;
  }
  return best.empty() ? std::wstring(hostcontract::DEFAULT_EXE) : best;
}

void readCandidates(const std::wstring& path) {
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) D.bannerTexts.push_back(wide(line));
  }
}

void startTool() {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + D.toolPath + L"\"";
  std::wstring folder = D.toolPath.substr(0, D.toolPath.find_last_of(L'\\'));
  D.t0 = GetTickCount64();
  WCHAR t0[32];
  swprintf(t0, 32, L"%llu", static_cast<unsigned long long>(D.t0));
  SetEnvironmentVariableW(L"VTALARM_T0", t0);
  if (!CreateProcessW(D.toolPath.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
    fail("cannot start the tool " + utf8(D.toolPath));
  CloseHandle(pi.hThread);
  D.toolProcess = pi.hProcess;
  D.toolPid = pi.dwProcessId;
}

// Polls until the tool shows its window and the file dialog of its start,
// or the time-out passes: on the device the host starts only then.
void waitForToolStart() {
  ULONGLONG until = GetTickCount64() + 20000;
  for (;;) {
    if (toolMainWindow() && findBoxOf(D.toolPid)) return;
    if (GetTickCount64() > until) fail("the tool's window and file dialog did not appear within 20 s");
    if (WaitForSingleObject(D.toolProcess, POLL_MS) == WAIT_OBJECT_0) fail("the tool ended at start");
  }
}

struct TimedStep {
  double at;
  std::string name;
  Json value;
  std::string place;
};

std::vector<TimedStep> timeline() {
  std::vector<TimedStep> steps;
  const Json& t = D.scenario.value("timeline", Json::array());
  for (size_t i = 0; i < t.size(); ++i) {
    const Json& s = t[i];
    for (auto& [k, v] : s.items()) {
      if (k == "at") continue;
      steps.push_back({s.value("at", 0.0), k, v, "timeline[" + std::to_string(i) + "]"});
    }
  }
  std::stable_sort(steps.begin(), steps.end(), [](const TimedStep& a, const TimedStep& b) { return a.at < b.at; });
  return steps;
}

// Runs the observers until the given time of the run.
void pollUntil(double t) {
  while (nowSeconds() < t) {
    advanceDrives();
    watchOnce();
    double left = (t - nowSeconds()) * 1000.0;
    if (left <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<double>(left, POLL_MS)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

void exitTool() {
  HWND main = toolMainWindow();
  if (main) {
    D.exiting = true;
    emit("input", {{"input", "command"}, {"command", IDM_EXIT}});
    PostMessageW(main, WM_COMMAND, IDM_EXIT, 0);
  }
  double until = nowSeconds() + EXIT_TIMEOUT_S;
  while (WaitForSingleObject(D.toolProcess, 0) == WAIT_TIMEOUT) {
    if (nowSeconds() > until) {
      emit("driverError", {{"message", "the tool did not end within 15 s of its exit command"}});
      TerminateProcess(D.toolProcess, 3);
      break;
    }
    pollUntil(nowSeconds() + POLL_MS / 1000.0);
  }
  DWORD code = 0;
  GetExitCodeProcess(D.toolProcess, &code);
  emit("exit", {{"code", code}});
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 5) return 2;
  if (!openEvents(argv[2])) return 2;
  D.outFolder = argv[4];
  std::wstring scenarioPath = argv[1];
  D.scenarioFolder = scenarioPath.substr(0, scenarioPath.find_last_of(L"\\/"));
  try {
    D.scenario = Json::parse(readFile(argv[1]));
  } catch (const std::exception& e) {
    fail(std::string("the scenario is not JSON: ") + e.what());
  }
  readCandidates(argv[3]);
  const Json& device = D.scenario.value("device", Json::object());
  D.toolPath = L"C:" + wide(device.value("toolPath", std::string("\\Program Files\\vtalarm\\vtalarm.exe")));
  D.hostPath = L"C:" + hostExecutable(device);
  WCHAR state[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VTALARM_HOST_STATE", state, MAX_PATH)) fail("VTALARM_HOST_STATE is not set");
  D.hostStatePath = state;
  for (const Json& a : D.scenario.value("answers", Json::array())) D.answers.push_back({a, false});
  setUpRegistry();
  setPower(device.value("power", Json("offline")), "device.power");  // the device starts off line
  // The host's start state; as on the device, a running host starts
  // right after the tool and comes to the front.
  Json host = D.scenario.value("host", Json::object());
  bool running = host.value("running", false);
  host.erase("running");
  runStep("host", host, "host");
  startTool();
  waitForToolStart();
  if (running) startHost();
  for (const TimedStep& s : timeline()) {
    pollUntil(s.at);
    runStep(s.name, s.value, s.place);
  }
  pollUntil(D.scenario.value("end", 0.0));
  exitTool();
  watchFinish();
  if (D.hostProcess) TerminateProcess(D.hostProcess, 0);
  // A host the tool started ends with the run as well.
  HWND hostWindow = FindWindowW(hostcontract::MAIN_CLASS, nullptr);
  if (hostWindow) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hostWindow, &pid);
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (h) TerminateProcess(h, 0), CloseHandle(h);
  }
  return 0;
}
