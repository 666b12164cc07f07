// conformance.h - the platform behaviour the tool relies on, stated once as
// tables of checks and run on every implementation of the platform: our
// simulated device (device_side_test.cpp) and Wine (win32/conformance/).
//
// A case is a function that drives platform calls and checks what comes
// back, with ok() for single facts and okSequence() for message orders (a
// table of expected entries, some optional, printed with what came on a
// mismatch). The expectations are those of an implementation nobody here
// wrote; where the device knowingly does otherwise, the check names a
// Known entry: on the device it must then differ (a known check that
// agrees fails, so the mark goes the day the difference does), elsewhere it
// must hold. The device's documentation lists the marks (KNOWN_DIFFERENCES).
//
// Only calls that the device's windows.h declares are used, so that one
// source compiles against both.
#ifndef VTALARM_TESTS_CONFORMANCE_CONFORMANCE_H
#define VTALARM_TESTS_CONFORMANCE_CONFORMANCE_H

#include <windows.h>

#include <string>
#include <vector>

namespace conf {

// A difference of the device that is known and kept, with its reason.
struct Known {
  const char* id;
  const char* reason;
};
extern const Known KNOWN_DIFFERENCES[];
extern const size_t KNOWN_DIFFERENCE_COUNT;

struct Case {
  const char* name;
  void (*run)();
};
extern const Case CASES[];
extern const size_t CASE_COUNT;

// One entry of an expected message order.
struct Step {
  const char* text;
  bool optional = false;
};

// ---- what each implementation's harness provides ----
bool onDevice();
HINSTANCE instance();  // the program's module
// The next message box is answered with its button (IDYES, IDNO, IDOK ...)
// after afterMs, as a user would.
void answerNextBox(int button, DWORD afterMs);
// The next file dialog picks this file (a path from the root of the store,
// "\My Documents\x.rcm"), or is cancelled when pick is null.
void answerNextDialog(const WCHAR* pick, DWORD afterMs);
// The key HKEY_CURRENT_USER\Software\VtaConform with the values
// Dw (REG_DWORD 0x12345678), Sz (REG_SZ "ab") and Bin (REG_BINARY 1 2 3).
void makeRegistryKey();
// Starts the peer program: another process whose window (class PEER_CLASS)
// runs peerProc. Gives once the window is there, or null.
HWND startPeer();

// ---- what the cases share (conformance.cpp) ----
extern const WCHAR* const PEER_CLASS;
// The peer's window: creates it (the harness runs its messages).
HWND makePeerWindow();

void ok(bool holds, const std::string& what);
void okKnown(const char* knownId, bool holds, const std::string& what);
void okSequence(const std::vector<std::string>& got, const std::vector<Step>& want, const std::string& what,
                const char* knownId = nullptr);

// The message trace the cases' windows write.
std::vector<std::string>& trace();
void note(const std::string& entry);
// Takes this thread's messages for ms milliseconds (Sleep between looks).
void pump(DWORD ms);
// Takes messages until done() holds or ms have passed; gives done().
bool pumpUntil(bool (*done)(), DWORD ms);

std::string narrow(const WCHAR* text);
std::string hex(unsigned long value);

// Runs one case; gives its report lines and whether it passed.
struct Outcome {
  bool passed = true;
  std::vector<std::string> lines;
};
Outcome runCase(const Case& c);
const Case* findCase(const std::string& name);
// The marks as the documentation lists them, one "- **id**: reason" a line.
std::string knownDifferencesList();

}  // namespace conf

#endif
