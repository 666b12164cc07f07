// tool_support.cpp - see tool_support.h.
#include "tool_support.h"

#include <cmath>

#include "kernel/processes.h"
#include "kernel/storage.h"
#include "run/programs.h"
#include "scenario/scenario.h"

namespace apptest {

// The merge is one level deep: each key of `device` is set whole under the scenario's device
// object. Keys beside it, such as answers, are set by the caller on the result; replacing timeline
// there also drops the state step.
Json toolScenario(const Json& device) {
  Json s = {{"device", Json::object()}, {"timeline", Json::array({{{"at", 2}, {"state", true}}})}, {"end", 3}};
  for (auto& [key, value] : device.items()) s["device"][key] = value;
  return s;
}

sim::RunResult play(const Json& scenario, const std::string& outDir) {
  std::filesystem::path fixtures = std::filesystem::path(VTA_SOURCE_DIR) / "tests/app/fixtures";
  // The scenario is turned into text and parsed again, so a test passes through the same parser as
  // a scenario file.
  sim::Scenario s = sim::parseScenario(scenario.dump(), "tool-test.json", fixtures);
  sim::RunOptions options;
  if (!outDir.empty()) options.outDir = outDir;
  return sim::runScenario(s, options);
}

std::vector<Json> named(const std::vector<Json>& events, const std::string& name) {
  std::vector<Json> out;
  for (const Json& e : events)
    if (e["event"] == name) out.push_back(e);
  return out;
}

// Callers check is_object() on the result before they read fields, since a run without a state
// step gives null.
Json firstState(const sim::RunResult& run) {
  std::vector<Json> states = named(run.events, "state");
  return states.empty() ? Json() : states.front();
}

Json rectOf(HWND window) {
  dev::Window* w = dev::device().window(window);
  if (!w) return nullptr;
  return Json::array({w->rect.left, w->rect.top, w->rect.right, w->rect.bottom});
}

void ToolFixture::installTool(const std::string& path) {
  sim::installPrograms(path);
  dev::writeDeviceFile(dev::utf16(path), "MZ");
}

void ToolFixture::at(double seconds, std::function<void()> fn) {
  // Times are absolute device time, not counted from the call, and must not be negative. Rounding
  // keeps a product just below a whole millisecond from being cut to the one before.
  d().schedule(static_cast<uint64_t>(std::llround(seconds * 1000)), 0, "test action", std::move(fn));
}

void ToolFixture::exitAt(double seconds) {
  // requestToolExit needs a Run, so an empty one is built for the call; its scenario and options
  // are static and outlive it.
  at(seconds, [] {
    static const sim::Scenario scenario{};
    static const sim::RunOptions options{};
    sim::Run run(scenario, options);
    sim::requestToolExit(run);
  });
}

dev::Process* ToolFixture::toolProcess() {
  for (auto& [pid, p] : d().processes)
    if (p->running && p->name == sim::TOOL_PROGRAM) return p.get();
  return nullptr;
}

// Returns only when the tool has ended, so at() and exitAt() must be called before it. A halt of
// the device becomes a test failure with the event log, without paint events and cut to 6000
// characters, and the result -1.
int ToolFixture::runTool(const std::string& path) {
  try {
    return dev::runProgram(dev::utf16(path));
  } catch (const dev::DeviceHalt& halt) {
    std::string log;
    for (const Json& e : d().events)
      if (e["event"] != "paint") log += e.dump() + "\n";
    ADD_FAILURE() << "the device halted: " << halt.reason << "\n" << log.substr(0, 6000);
    return -1;
  }
}

}  // namespace apptest
