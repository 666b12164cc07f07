// drive_events.cpp - the driver's events: one event line a line
// (event_line.h, as the simulated device's), "t" counted from the tool's
// start; each line is flushed at once.
#include <stdio.h>

#include "drive/drive.h"
#include "event_line.h"

Drive D;

namespace {

FILE* eventFile = nullptr;

}  // namespace

bool openEvents(const std::wstring& path) {
  eventFile = _wfopen(path.c_str(), L"wb");
  return eventFile != nullptr;
}

double nowSeconds() { return D.t0 ? (GetTickCount64() - D.t0) / 1000.0 : 0.0; }

void emit(const std::string& event, eventlog::EventJson fields) {
  if (!eventFile) return;
  ULONGLONG ms = D.t0 ? GetTickCount64() - D.t0 : 0;
  std::string line = eventlog::eventLine(eventlog::eventObject(static_cast<int64_t>(ms), event, std::move(fields)));
  fprintf(eventFile, "%s\n", line.c_str());
  fflush(eventFile);
}

void fail(const std::string& message) {
  emit("driverError", {{"message", message}});
  if (eventFile) fclose(eventFile);
  if (D.toolProcess) TerminateProcess(D.toolProcess, 3);
  if (D.hostProcess) TerminateProcess(D.hostProcess, 3);
  ExitProcess(2);
}
