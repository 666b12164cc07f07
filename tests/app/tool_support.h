// tool_support.h - running the real tool in the tool tests: whole
// scenarios through the runner (their events and `state` records), and the
// tool as a program on a test's own device, with world actions at chosen
// times, for looking at its windows while it runs.
#ifndef VTALARM_TESTS_APP_TOOL_SUPPORT_H
#define VTALARM_TESTS_APP_TOOL_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "core/device.h"
#include "device_fixture.h"
#include "run/run.h"

namespace apptest {

using Json = dev::Json;

inline constexpr const char* TOOL_PATH = "\\Program Files\\vtalarm\\vtalarm.exe";
inline constexpr const char16_t* TOOL_PATH_U = u"\\Program Files\\vtalarm\\vtalarm.exe";

// A scenario of the tool: a `state` step at 2 s (after the initial file
// dialog, cancelled at 1 s, and the option file) and the end at 3 s.
// `device` is merged into the scenario's device object.
Json toolScenario(const Json& device = Json::object());

// Plays a scenario through the runner; `from` files are taken from
// tests/app/fixtures, screenshots go to outDir (none: a temporary root).
sim::RunResult play(const Json& scenario, const std::string& outDir = "");

std::vector<Json> named(const std::vector<Json>& events, const std::string& name);
// The first `state` event of a run; null when there is none.
Json firstState(const sim::RunResult& run);

// Rectangle of a window as [left, top, right, bottom] in its parent's
// client coordinates.
Json rectOf(HWND window);

// The tool as a program on the fixture's device.
class ToolFixture : public testsupport::DeviceFixture {
 protected:
  // Installs the runner's programs with the tool at path and writes its
  // executable.
  void installTool(const std::string& path = TOOL_PATH);
  // Runs fn as the world at `seconds` of device time.
  void at(double seconds, std::function<void()> fn);
  // At `seconds`: the user asks the tool to exit (command 40008, Yes).
  void exitAt(double seconds);
  // Starts the tool and gives its exit code.
  int runTool(const std::string& path = TOOL_PATH);
  // The running copy of the tool started first, or null.
  dev::Process* toolProcess();
};

}  // namespace apptest

#endif
