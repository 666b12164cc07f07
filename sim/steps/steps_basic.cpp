// steps_basic.cpp - the steps that need nothing but the device itself:
// `screenshot` (a PNG of the screen, written under --out) and `exit` (the
// program is asked to exit as a user would, as at the scenario's end).
#include <windows.h>

#include "core/device.h"
#include "gdi/screen.h"
#include "run/run.h"
#include "steps/steps.h"

namespace sim {

namespace {

// A relative file name that stays inside the output folder.
void checkScreenshot(const Json& v, const std::string& place, Checker& c) {
  if (!c.isNonEmptyString(v, place)) return;
  std::filesystem::path name = std::filesystem::u8path(v.get<std::string>());
  bool inside = name.is_relative() && name.has_filename();
  for (const auto& part : name) inside = inside && part != "..";
  if (!inside) c.problem(place, "expected a file name inside the output folder, got " + v.dump());
}

void takeScreenshot(const Step& step, Run& run) {
  std::filesystem::path file = run.outDir / std::filesystem::u8path(step.value.get<std::string>());
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!dev::writeScreenshot(file)) run.fail(step.place + ".screenshot: cannot write " + file.string());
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
