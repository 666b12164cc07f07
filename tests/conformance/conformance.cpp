// conformance.cpp - the checks of the conformance tables (ok, okKnown,
// okSequence), their report lines and the helpers the cases share.
#include "conformance.h"

#include <cstdio>
#include <cstring>

namespace conf {

namespace {

// Runs one case at a time and collects what its checks find. runCase points current at a fresh
// Outcome; the case's calls to ok, okKnown and okSequence all end in report, which adds a line
// there and can turn passed to false but not back. Since current is null between cases, a check
// may be made only while a case runs. The windows' trace is shared too and is emptied before each
// case.
Outcome* current = nullptr;

const Known* knownById(const char* id) {
  for (size_t i = 0; i < KNOWN_DIFFERENCE_COUNT; ++i)
    if (!std::strcmp(KNOWN_DIFFERENCES[i].id, id)) return &KNOWN_DIFFERENCES[i];
  return nullptr;
}

void report(bool passed, const std::string& line) {
  current->lines.push_back(line);
  if (!passed) current->passed = false;
}

// Whether got follows want: every entry in order, optional ones may be
// missing; nothing else may come between or after them.
bool follows(const std::vector<std::string>& got, const std::vector<Step>& want) {
  // g moves only on a match: with want A, optional B, C, the entries A, C end at g = 2 and pass.
  // Matching does not go back, so an optional entry right before a required one of the same text
  // takes a lone match and the required one fails.
  size_t g = 0;
  for (const Step& s : want) {
    if (g < got.size() && got[g] == s.text)
      ++g;
    else if (!s.optional)
      return false;
  }
  return g == got.size();
}

std::string listed(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) out += "\n      " + e;
  return out.empty() ? "\n      (nothing)" : out;
}

std::string listed(const std::vector<Step>& steps) {
  std::string out;
  for (const Step& s : steps) out += "\n      " + std::string(s.text) + (s.optional ? "   (optional)" : "");
  return out.empty() ? "\n      (nothing)" : out;
}

}  // namespace

const WCHAR* const PEER_CLASS = TEXT("VtaConformPeer");

void ok(bool holds, const std::string& what) { report(holds, (holds ? "    ok    " : "    FAIL  ") + what); }

// A known difference of the device: there it must differ, elsewhere hold.
void okKnown(const char* knownId, bool holds, const std::string& what) {
  const Known* k = knownById(knownId);
  // Tested before asking which implementation runs, so a misspelt id fails everywhere and not just
  // on the device.
  if (!k) {
    report(false, "    FAIL  " + what + ": no known difference is named " + knownId);
    return;
  }
  if (!onDevice()) {
    ok(holds, what);
    return;
  }
  if (holds)
    report(false, "    FAIL  " + what + ": marked as the known difference " + knownId +
                      " but the device now agrees; remove the mark");
  else
    report(true, "    known " + what + " (" + knownId + ")");
}

void okSequence(const std::vector<std::string>& got, const std::vector<Step>& want, const std::string& what,
                const char* knownId) {
  bool holds = follows(got, want);
  std::string detail = holds ? "" : "\n    expected:" + listed(want) + "\n    got:" + listed(got);
  if (knownId) {
    okKnown(knownId, holds, what);
    // A marked mismatch on the device passes, so its two lists are left out; elsewhere it is a
    // failure and shows them. When holds is true, detail is empty.
    if (!onDevice() || holds) current->lines.back() += detail;
  } else {
    ok(holds, what);
    current->lines.back() += detail;
  }
}

std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

void note(const std::string& entry) { trace().push_back(entry); }

void pump(DWORD ms) {
  DWORD start = GetTickCount();
  MSG msg;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32.
  while (GetTickCount() - start < ms) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

bool pumpUntil(bool (*done)(), DWORD ms) {
  DWORD start = GetTickCount();
  MSG msg;
  while (!done() && GetTickCount() - start < ms) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!done()) Sleep(5);
  }
  // Asked once more, so a condition met by the last messages counts even when the time is up.
  return done();
}

std::string narrow(const WCHAR* text) {
  if (!text) return "(null)";
  char buffer[512];
  // Length -1 converts the terminator too, so empty text gives n = 1, and 0 means failure, such as
  // text that needs more than 512 bytes.
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  return n > 0 ? std::string(buffer) : std::string("(unconvertible)");
}

std::string hex(unsigned long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%lX", value);
  return buffer;
}

Outcome runCase(const Case& c) {
  Outcome outcome;
  current = &outcome;
  trace().clear();
  c.run();
  current = nullptr;
  return outcome;
}

const Case* findCase(const std::string& name) {
  for (size_t i = 0; i < CASE_COUNT; ++i)
    if (name == CASES[i].name) return &CASES[i];
  return nullptr;
}

std::string knownDifferencesList() {
  std::string out;
  for (size_t i = 0; i < KNOWN_DIFFERENCE_COUNT; ++i)
    out += "- **" + std::string(KNOWN_DIFFERENCES[i].id) + "**: " + KNOWN_DIFFERENCES[i].reason + "\n";
  return out;
}

}  // namespace conf
