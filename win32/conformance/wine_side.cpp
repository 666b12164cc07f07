// wine_side.cpp - the conformance tables (tests/conformance/) as a Windows
// program, conform.exe, run under Wine by run_wine.py. Its harness plays
// the user (it clicks the boxes' and the file dialog's buttons from a
// thread of its own), makes the registry key, and starts its peer: itself,
// with the command line "peer".
//   conform.exe REPORT   runs every case, writes REPORT, exit 1 on a failure
//   conform.exe peer     the peer: its window and message loop
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "common/win32_common.h"
#include "conformance.h"

namespace conf {

namespace {

HINSTANCE g_instance = nullptr;

struct Pending {
  bool dialog = false;
  int button = IDOK;
  std::wstring pick;
  DWORD afterMs = 0;
};

DWORD WINAPI answerer(LPVOID param) {
  Pending* p = static_cast<Pending*>(param);
  Sleep(p->afterMs);
  HWND box = nullptr;
  for (int i = 0; i < 500 && !(box = findBoxOf(GetCurrentProcessId())); ++i) Sleep(10);
  if (box && p->dialog && !p->pick.empty()) {
    SendMessageW(fileNameBox(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((L"C:" + p->pick).c_str()));
    clickButton(box, IDOK);
  } else if (box) {
    clickButton(box, p->dialog ? IDCANCEL : p->button);
  }
  delete p;
  return 0;
}

void answerLater(Pending* p) {
  HANDLE t = CreateThread(nullptr, 0, answerer, p, 0, nullptr);
  if (t) CloseHandle(t);
}

}  // namespace

bool onDevice() { return false; }
HINSTANCE instance() { return g_instance; }

void answerNextBox(int button, DWORD afterMs) {
  Pending* p = new Pending;
  p->button = button;
  p->afterMs = afterMs;
  answerLater(p);
}

void answerNextDialog(const WCHAR* pick, DWORD afterMs) {
  Pending* p = new Pending;
  p->dialog = true;
  if (pick) p->pick = pick;
  p->afterMs = afterMs;
  answerLater(p);
}

void makeRegistryKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VtaConform", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  DWORD dw = 0x12345678;
  const BYTE bin[] = {1, 2, 3};
  RegSetValueExW(key, L"Dw", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4);
  RegSetValueExW(key, L"Sz", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"ab"), 3 * sizeof(WCHAR));
  RegSetValueExW(key, L"Bin", 0, REG_BINARY, bin, 3);
  RegDeleteValueW(key, L"New");
  RegCloseKey(key);
}

HWND startPeer() {
  WCHAR exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" peer";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindWindowW(PEER_CLASS, nullptr)) return w;
    Sleep(10);
  }
  return nullptr;
}

}  // namespace conf

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  conf::g_instance = instance;
  std::wstring command = commandLine;
  if (command == L"peer") {
    conf::makePeerWindow();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return 0;
  }
  // The cases' files live on drive C:, as the device's on its store.
  SetCurrentDirectoryW(L"C:\\");
  FILE* report = _wfopen(command.c_str(), L"wb");
  if (!report) return 2;
  bool passed = true;
  for (size_t i = 0; i < conf::CASE_COUNT; ++i) {
    conf::Outcome o = conf::runCase(conf::CASES[i]);
    std::fprintf(report, "%s %s\n", o.passed ? "ok  " : "FAIL", conf::CASES[i].name);
    for (const std::string& line : o.lines) std::fprintf(report, "%s\n", line.c_str());
    std::fflush(report);
    passed = passed && o.passed;
  }
  std::fclose(report);
  return passed ? 0 : 1;
}
