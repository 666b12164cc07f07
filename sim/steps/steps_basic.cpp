// steps_basic.cpp - the steps that need nothing but the device itself:
// `screenshot` (a PNG of the screen, written into the output folder) and `exit` (the
// program is asked to exit as a user would, as at the scenario's end).
#include <windows.h>

#include "core/device.h"
#include "files/out_folder.h"
#include "files/shown_text.h"
#include "gdi/screen.h"
#include "run/run.h"
#include "steps/steps.h"

namespace sim {

namespace {

// One plain file name: the file lands in the output folder itself, which
// claims it before the run starts (refused there when someone else's file
// has that name).
void checkScreenshot(const Json& v, const std::string& place, Checker& c) {
  if (!c.isNonEmptyString(v, place)) return;
  if (!plainOutName(v.get<std::string>()))
    c.problem(place, "expected a plain file name for a file in the output folder, got " + v.dump());
}

void takeScreenshot(const Step& step, Run& run) {
  std::filesystem::path file = run.outDir / std::filesystem::u8path(step.value.get<std::string>());
  if (!dev::writeScreenshot(file)) run.fail(step.place + ".screenshot: cannot write " + shownPath(file));
}

void checkExit(const Json& v, const std::string& place, Checker& c) {
  if (!v.is_boolean() || !v.get<bool>()) c.problem(place, "expected true, got " + describeJson(v));
}

void exitProgram(const Step& step, Run& run) { run.requestExit(step.place + ".exit"); }

}  // namespace

void addBasicSteps(std::vector<StepKind>& table) {
  table.push_back({"screenshot", checkScreenshot, takeScreenshot});
  table.push_back({"exit", checkExit, exitProgram});
}

}  // namespace sim
