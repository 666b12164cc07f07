// programs.cpp - the runner's program table: what it installs on the device
// and each program's way of being asked to exit.
#include "run/programs.h"

#include <windows.h>

#include "controls/controls.h"
#include "programs/companions.h"
#include "programs/host/host.h"
#include "programs/ticker.h"
#include "run/run.h"

namespace sim {

namespace {

// The ticker closes when its window gets WM_CLOSE.
void requestTickerExit(Run&) {
  HWND window = FindWindowW(dev::TICKER_WINDOW_CLASS, nullptr);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
}

struct ExitHook {
  const char* program;
  void (*requestExit)(Run&);
};

const ExitHook EXIT_HOOKS[] = {
    {dev::TICKER_PROGRAM, requestTickerExit},
    {TOOL_PROGRAM, requestToolExit},
};

}  // namespace

void installPrograms(const std::string& toolPath) {
  dev::installTickerProgram();
  host::installHostProgram();
  dev::installSearchAppProgram();
  dev::installBrowserProgram();
  // The tool's labels by control id, as `label` events name them.
  dev::setLabelNames({{1032, "coord"}, {1031, "file"}, {1030, "folder"}});
  installToolProgram(toolPath);
}

bool requestProgramExit(const std::string& programName, Run& run) {
  for (const ExitHook& hook : EXIT_HOOKS) {
    if (programName == hook.program) {
      hook.requestExit(run);
      return true;
    }
  }
  return false;
}

}  // namespace sim
