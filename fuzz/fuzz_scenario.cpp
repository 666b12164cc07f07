// fuzz_scenario.cpp - the runner's scenario loader and checker on any
// text: parseScenario either gives a scenario or throws ScenarioError with
// at least one "file:line: place: problem" message; any other exception,
// or an error without messages, is a finding. A scenario that loads also
// has its `drive` tracks read as the run's set-up reads them (files beside
// the scenario: the project's scenarios folder), where a bad track is a
// std::runtime_error; tracks named by an absolute path or leaving that
// folder are not read, so that no input reads the machine's own files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "harness.h"
#include "scenario/scenario.h"
#include "steps/steps.h"

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::device();
  std::string text(reinterpret_cast<const char*>(data), size);
  sim::Scenario scenario;
  try {
    scenario = sim::parseScenario(text, "fuzz.json", std::filesystem::path(VTA_SOURCE_DIR) / "scenarios");
  } catch (const sim::ScenarioError& e) {
    if (e.problems.empty()) fail("a scenario error without a message");
    for (const std::string& p : e.problems)
      if (p.rfind("fuzz.json:", 0) != 0) fail("a message that does not name the file: " + p);
    return 0;
  }
  for (const sim::Step& step : scenario.timeline) {
    if (step.name != "drive" || !step.value.contains("track")) continue;
    std::string track = step.value["track"].get<std::string>();
    if (track.empty() || track[0] == '/' || track.find("..") != std::string::npos) return 0;
  }
  try {
    sim::loadStepInputs(scenario);
  } catch (const std::runtime_error&) {
    // A track that does not read stops the run with its message.
  }
  return 0;
}
