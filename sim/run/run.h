// run.h - playing a loaded scenario on a fresh device: set-up (screen,
// storage, registry, answers, programs), the timeline's steps at their
// times, the end of the run, and the event log in both its forms.
#ifndef VTALARM_SIM_RUN_H
#define VTALARM_SIM_RUN_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/out_folder.h"
#include "run/timeline.h"
#include "model/scenario_model.h"

namespace sim {

// How long a program may take to exit after it was asked to, in device
// time, before the runner halts the device.
inline constexpr uint64_t EXIT_GRACE_MS = 60'000;

// Steps that follow a scenario's timeline, made one at a time (a replay's
// track: tens of thousands of steps never held at once). Each is asked for
// as the one before it runs, and all run exactly where they would as part
// of the timeline.
struct StepSource {
  size_t count = 0;                           // how many next() gives in all
  std::function<std::optional<Step>()> next;  // in time order; none past the last
};

struct RunOptions {
  std::optional<std::filesystem::path> outDir;  // screenshots, the device root, reports
  std::ostream* timeline = nullptr;             // the readable timeline, or none
  TimelineView* timelineView = nullptr;         // what of it is shown (none: every event, no legend)
  std::ostream* events = nullptr;               // JSON Lines, or none
  // Every event of the run is also handed back in the result; a run that
  // only streams them (to the outputs above, to a sink) turns this off.
  bool keepEvents = true;
  // Further files the run reads (besides the scenario, its `from` files
  // and tracks), kept safe from the emptying of the output folder.
  std::vector<std::filesystem::path> inputs;
  // A box or dialog that no answer of the scenario fits makes the run fail.
  bool strict = false;
  // Steps after the scenario's timeline, or none.
  std::optional<StepSource> laterSteps;
  // Called on the set-up device just before the program starts (tests
  // look at the set-up there).
  std::function<void()> beforeStart;
  // Called on the device once the program has ended (or the device has
  // halted), before the device goes (tests look at what is left open).
  std::function<void()> afterEnd;
};

struct RunResult {
  int status = 0;                     // 0: the program exited; 1: a problem at run time;
                                      // 2: a file the scenario names cannot be used
  std::optional<int> programExitCode; // the program's own exit code
  std::string problem;                // what went wrong (status 1 or 2)
  std::vector<Json> events;           // every event of the run, in order (keepEvents)
  uint64_t deviceMs = 0;              // the device's clock when the run ended
};

// The claim of the run's output folder (outDir, its device/ and the
// screenshots' names), or of the screenshots' names in the working folder
// without one; none when there is nothing to claim. Throws OutFolderError.
// runScenario claims it itself; a caller that claims it first refuses a
// folder before it starts anything.
std::unique_ptr<OutFolderClaim> claimRunOutFolder(const Scenario& scenario,
                                                const std::optional<std::filesystem::path>& outDir);

// The files a run reads: options.inputs, the scenario, its `from` files
// and its tracks.
std::vector<std::filesystem::path> runInputs(const Scenario& scenario, const RunOptions& options);

// Plays the scenario. Set-up and run-time problems come back as status 1,
// a file the scenario names that cannot be used as status 2.
RunResult runScenario(const Scenario& scenario, const RunOptions& options);

// Sets the AC line status from a `power` value (the device's start value
// or a `power` step's): "online", "offline", "unknown" or the status byte;
// null leaves it as it is.
void applyDevicePower(const Json& power);

// The run in progress, as the steps see it.
class Run {
 public:
  Run(const Scenario& scenario, const RunOptions& options) : scenario(scenario), options(options) {}
  const Scenario& scenario;
  const RunOptions& options;
  std::filesystem::path outDir;  // where screenshots go: --out, else the current folder
  uint32_t startedPid = 0;       // the process started at toolPath

  // Asks the started program to exit as a user would; halts the device when
  // it is still running EXIT_GRACE_MS later.
  void requestExit(const std::string& why);
  // A problem at run time: recorded, and the device halts at its next wait.
  void fail(const std::string& problem);
  std::string problem;
};

}  // namespace sim

#endif
