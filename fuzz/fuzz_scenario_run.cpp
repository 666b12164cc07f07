// fuzz_scenario_run.cpp - whole runs of scenarios that load: the runner
// sets the device up, plays the timeline against the real tool and the
// stand-in host, and writes both forms of the event log. Every step a
// scenario's checks let through must then carry itself out without an
// exception, a sanitizer report or a device that gets stuck; a run may end
// with a problem (a set-up the device refuses, a tool kept from exiting by
// an open box), never with a crash.
//
// Kept short so that runs stay fast: at most 30 s of timeline and end
// (later steps are dropped), screens of at most 640 pixels a side, files
// of at most 1 MB, at most 500 points, and nothing read from outside the
// project's scenarios folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "harness.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace {

constexpr uint64_t MAX_RUN_MS = 30'000;
constexpr int MAX_SIDE = 640;
constexpr uint64_t MAX_FILE_BYTES = 1 << 20;
constexpr size_t MAX_POINTS = 500;
// How a run that the device stopped as stuck ends (run.cpp, device.cpp).
constexpr const char* STUCK = "the device halted: the device is stuck";

bool insideFolder(const std::string& name) {
  return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

// Gives false for a scenario this target does not play; shortens the rest.
bool fitForRun(sim::Scenario& s) {
  const sim::DeviceSetup& d = s.device;
  if (d.screenWidth > MAX_SIDE || d.screenHeight > MAX_SIDE) return false;
  for (const sim::FileEntry& f : d.files) {
    if (f.kind == sim::FileEntry::Kind::Size && f.size > MAX_FILE_BYTES) return false;
    if (f.kind == sim::FileEntry::Kind::Text && f.text.size() > MAX_FILE_BYTES) return false;
    if (f.kind == sim::FileEntry::Kind::Points && f.points.size() > MAX_POINTS) return false;
    if (f.kind == sim::FileEntry::Kind::From) {
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::weakly_canonical(s.folder, ec);
      std::filesystem::path file = std::filesystem::weakly_canonical(f.from, ec);
      if (file.string().rfind(folder.string() + "/", 0) != 0) return false;
      if (std::filesystem::file_size(file, ec) > MAX_FILE_BYTES) return false;
    }
  }
  std::vector<sim::Step> kept;
  for (const sim::Step& step : s.timeline) {
    if (step.atMs > MAX_RUN_MS) continue;
    if (step.name == "drive" && step.value.contains("track") && !insideFolder(step.value["track"].get<std::string>()))
      return false;
    kept.push_back(step);
  }
  s.timeline = kept;
  if (!s.endMs || *s.endMs > MAX_RUN_MS) s.endMs = MAX_RUN_MS;
  return true;
}

// The runs' output folder, removed when the process ends.
struct OutFolder {
  std::filesystem::path path = fuzzsupport::scratchFolder("vtalarm-fuzz-run");
  ~OutFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& outFolder() {
  static const OutFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sim::Scenario scenario;
  try {
    scenario = sim::parseScenario(text, "fuzz.json", std::filesystem::path(VTA_SOURCE_DIR) / "scenarios");
  } catch (const sim::ScenarioError&) {
    return 0;
  }
  if (!fitForRun(scenario)) return 0;
  std::ostringstream timeline, events;
  sim::RunOptions options;
  options.outDir = outFolder();
  options.timeline = &timeline;
  options.events = &events;
  sim::RunResult result = sim::runScenario(scenario, options);
  if (result.problem.rfind(STUCK, 0) == 0) {
    std::fprintf(stderr, "%s\n", result.problem.c_str());
    std::abort();
  }
  return 0;
}
