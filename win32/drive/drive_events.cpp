// drive_events.cpp - the driver's events: one JSON object a line, with
// "t" in seconds since the tool was started and "event" naming the kind,
// as the simulated device writes them; each line is flushed at once.
#include <stdio.h>

#include "drive/drive.h"

Drive D;

namespace {

FILE* events = nullptr;

}  // namespace

bool openEvents(const std::wstring& path) {
  events = _wfopen(path.c_str(), L"wb");
  return events != nullptr;
}

double nowSeconds() { return D.t0 ? (GetTickCount64() - D.t0) / 1000.0 : 0.0; }

void emit(const std::string& event, Json fields) {
  Json line = {{"t", nowSeconds()}, {"event", event}};
  for (auto& [k, v] : fields.items()) line[k] = v;
  if (!events) return;
  fprintf(events, "%s\n", line.dump().c_str());
  fflush(events);
}

void fail(const std::string& message) {
  emit("driverError", {{"message", message}});
  if (events) fclose(events);
  if (D.toolProcess) TerminateProcess(D.toolProcess, 3);
  if (D.hostProcess) TerminateProcess(D.hostProcess, 3);
  ExitProcess(2);
}
