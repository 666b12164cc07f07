// run.cpp - one run of a scenario: the device is built and set up, the
// timeline's steps and the end of the run are scheduled, the program at
// toolPath is started and runs until it exits or the device halts.
#include "run/run.h"

#include <windows.h>

#include <ce_only.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "core/device.h"
#include "event_line.h"
#include "input/input.h"
#include "files/input_file.h"
#include "files/out_folder.h"
#include "run/host_setup.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "model/step_kind.h"
#include "run/programs.h"
#include "programs/companions.h"
#include "points/rcm_writer.h"
#include "run/registry_setup.h"
#include "run/timeline.h"
#include "user/modal.h"

namespace sim {

namespace {

// A problem found while setting the device up; nothing has run yet.
struct SetupProblem {
  std::string text;
};

// A file the scenario names that its step cannot use (a drive's track);
// nothing has run yet either.
struct UnusableInput {
  std::string text;
};

// The device root: DIR/device under --out (made afresh, so that no file
// of an earlier run is left; only a folder the runner made is emptied),
// else a fresh temporary folder removed when the run ends.
class DeviceRoot {
 public:
  DeviceRoot(const std::optional<std::filesystem::path>& outDir, const std::vector<std::filesystem::path>& inputs) {
    if (outDir) {
      try {
        prepareOutFolder(*outDir);
        path_ = freshOutFolder(*outDir, "device", inputs);
      } catch (const OutFolderError& e) {
        throw SetupProblem{e.what()};
      }
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw SetupProblem{"cannot make a temporary folder for the device"};
    path_ = pattern;
    temporary_ = true;
  }
  ~DeviceRoot() {
    std::error_code ec;
    if (temporary_) std::filesystem::remove_all(path_, ec);
  }
  DeviceRoot(const DeviceRoot&) = delete;
  DeviceRoot& operator=(const DeviceRoot&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool temporary_ = false;
};

// Claims the output folder (with --out) or the screenshots' names in the
// working folder before anything runs.
std::unique_ptr<OutFolderClaim> claimOutFolder(const Scenario& scenario, const RunOptions& options) {
  try {
    return claimRunOutFolder(scenario, options.outDir);
  } catch (const OutFolderError& e) {
    throw SetupProblem{e.what()};
  }
}

void writeFile(const FileEntry& f) {
  std::u16string path = dev::utf16(f.path);
  switch (f.kind) {
    case FileEntry::Kind::Size: {
      // Zero-filled without holding the bytes: an empty file, then resized.
      dev::writeDeviceFile(path, "");
      std::optional<std::filesystem::path> host = dev::hostPath(path);
      if (!host) throw SetupProblem{f.place + ": cannot create " + f.path};
      std::filesystem::resize_file(*host, f.size);
      break;
    }
    case FileEntry::Kind::Text: dev::writeDeviceFile(path, f.text); break;
    case FileEntry::Kind::From: {
      // Linked, not copied: the device copies it only if a program writes it.
      CheckedInputFile from;
      try {
        from = checkInputFile(f.from, MAX_COPIED_FILE_BYTES, "file copied onto the device");
      } catch (const InputFileError& e) {
        throw SetupProblem{f.place + ".from: " + e.what()};
      }
      dev::linkDeviceFile(path, from.resolved);
      break;
    }
    case FileEntry::Kind::Points:
      dev::writeDeviceFile(path, pointsFileBytes(f.points));
      break;
  }
}

void setUpDevice(const Scenario& s) {
  const DeviceSetup& d = s.device;
  applyRegistrySetup(d);
  applyDevicePower(d.power);
  if (d.storageCard) dev::makeDeviceFolder(u"\\" + dev::utf16(*d.storageCard));
  for (const FileEntry& f : d.files) {
    try {
      writeFile(f);
    } catch (const std::filesystem::filesystem_error& e) {
      throw SetupProblem{f.place + ": cannot create " + f.path + ": " + e.code().message()};
    } catch (const std::runtime_error& e) {
      throw SetupProblem{f.place + ": cannot create " + f.path + ": " + e.what()};
    }
  }
  // The tool's executable must exist to be started; any bytes will do.
  std::u16string tool = dev::utf16(d.toolPath);
  if (!dev::deviceFileExists(tool)) dev::writeDeviceFile(tool, "MZ");
  // The system's browser is part of every device.
  if (!dev::deviceFileExists(dev::BROWSER_DEVICE_PATH)) dev::writeDeviceFile(dev::BROWSER_DEVICE_PATH, "MZ");
  for (const AnswerSpec& a : s.answers) {
    dev::Answer answer;
    answer.match = dev::utf16(a.match);
    answer.answer = a.answer;
    answer.dialog = a.dialog;
    answer.pick = dev::utf16(a.pick);
    answer.cancel = a.cancel;
    answer.afterMs = a.afterMs;
    dev::addAnswer(answer);
  }
}

}  // namespace

void applyDevicePower(const Json& power) {
  if (power.is_null()) return;
  if (power.is_string()) {
    std::string s = power.get<std::string>();
    dev::setAcLineStatus(s == "online" ? AC_LINE_ONLINE : s == "offline" ? AC_LINE_OFFLINE : AC_LINE_UNKNOWN);
    return;
  }
  dev::setAcLineStatus(static_cast<BYTE>(power.get<int>()));
}

void Run::fail(const std::string& text) {
  if (problem.empty()) problem = text;
  dev::device().halt(text);
}

void Run::requestExit(const std::string& why) {
  dev::Device& d = dev::device();
  dev::Process* p = d.process(startedPid);
  if (!p || !p->running) return;
  if (!requestProgramExit(p->name, *this)) {
    fail("the runner knows no way to ask " + p->name + " to exit (" + why + ")");
    return;
  }
  d.schedule(d.now() + EXIT_GRACE_MS, 0, "exit grace", [this, why] {
    dev::Process* q = dev::device().process(startedPid);
    if (q && q->running)
      fail(q->name + " was still running " + std::to_string(EXIT_GRACE_MS / 1000) + " s after it was asked to exit (" +
           why + ")");
  });
}

namespace {

// Under --strict: the boxes and dialogs that met no scripted answer, counted
// as their events stream by.
struct UnansweredCount {
  size_t count = 0;
  std::string first;  // the first one's timeline line
  void note(const Json& e) {
    if (e.value("event", "") != "unanswered") return;
    if (count++ == 0) first = timelineLine(e);
  }
  std::string problem() const {
    if (count == 0) return "";
    return std::to_string(count) + (count == 1 ? " box or dialog" : " boxes or dialogs") +
           " met no answer of the scenario (--strict); the first:\n" + first;
  }
};

// The source's steps in the sequence numbers kept for them from `seq` on:
// each waits in the queue alone, and schedules the one after it as it runs,
// before it does its work, so the next is in its place whatever the work
// sets going.
void scheduleLaterStep(StepSource& source, Run& run, uint64_t seq, uint64_t end) {
  if (seq >= end) return;  // past the count the source gave
  std::optional<Step> next = source.next();
  if (!next) return;
  auto step = std::make_shared<const Step>(std::move(*next));
  dev::device().scheduleInSequence(step->atMs, seq, 0, step->place + "." + step->name, [&source, &run, step, seq, end] {
    scheduleLaterStep(source, run, seq + 1, end);
    step->kind->execute(*step, run);
  });
}

}  // namespace

// The files a run reads, which must outlive the emptying of DIR/device.
std::vector<std::filesystem::path> runInputs(const Scenario& scenario, const RunOptions& options) {
  std::vector<std::filesystem::path> inputs = options.inputs;
  if (!scenario.file.empty()) inputs.push_back(scenario.file);
  for (const FileEntry& f : scenario.device.files)
    if (f.kind == FileEntry::Kind::From) inputs.push_back(f.from);
  for (const Step& step : scenario.timeline)
    if (step.name == "drive" && step.value.is_object() && step.value.contains("track") && step.value["track"].is_string())
      inputs.push_back(scenario.folder / std::filesystem::u8path(step.value["track"].get<std::string>()));
  return inputs;
}

std::unique_ptr<OutFolderClaim> claimRunOutFolder(const Scenario& scenario,
                                                const std::optional<std::filesystem::path>& outDir) {
  std::vector<std::string> names;
  for (const Step& step : scenario.timeline)
    if (step.name == "screenshot" && step.value.is_string()) names.push_back(step.value.get<std::string>());
  if (outDir) return std::make_unique<OutFolderClaim>(*outDir, names, std::vector<std::string>{"device"});
  if (!names.empty()) return std::make_unique<OutFolderClaim>(".", names);
  return nullptr;
}

RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
  RunResult result;
  Run run(scenario, options);
  run.outDir = options.outDir ? *options.outDir : std::filesystem::path(".");
  try {
    std::unique_ptr<OutFolderClaim> claim = claimOutFolder(scenario, options);
    DeviceRoot root(options.outDir, runInputs(scenario, options));
    dev::DeviceConfig config;
    config.screenWidth = scenario.device.screenWidth;
    config.screenHeight = scenario.device.screenHeight;
    config.screenDepth = scenario.device.screenDepth;
    config.root = root.path();
    config.localTime = scenario.device.localTime;
    // Every time a scenario may give, and the grace after its end, lies
    // within the device's time.
    config.timeLimitMs = static_cast<uint64_t>(MAX_SCENARIO_SECONDS * 1000) + EXIT_GRACE_MS + 1000;
    dev::Device device(config);
    installPrograms(scenario.device.toolPath);
    setUpDevice(scenario);
    try {
      loadStepInputs(scenario);
    } catch (const std::runtime_error& e) {
      throw UnusableInput{e.what()};
    }
    setUpHost(scenario);

    // From here on every event is part of the run's log.
    // Kept events are handed back at the end, as the device holds them then
    // (a box's record gets its answer once it is given).
    device.keepEvents = options.keepEvents;
    size_t firstEvent = device.events.size();
    UnansweredCount unanswered;
    device.eventSinks.push_back([&](const Json& e) {
      unanswered.note(e);
      if (options.timeline && options.timelineView) *options.timeline << timelineLines(e, *options.timelineView);
      else if (options.timeline) *options.timeline << timelineLine(e) << '\n';
      if (options.events) *options.events << eventlog::eventLine(e) << '\n';
    });
    for (const Step& step : scenario.timeline) {
      device.schedule(step.atMs, 0, step.place + "." + step.name, [&run, &step] { step.kind->execute(step, run); });
    }
    std::optional<StepSource> laterSteps = options.laterSteps;
    if (laterSteps && laterSteps->next) {
      uint64_t first = device.reserveSequence(laterSteps->count);
      scheduleLaterStep(*laterSteps, run, first, first + laterSteps->count);
    }
    if (scenario.endMs)
      device.schedule(*scenario.endMs, 0, "end", [&run] { run.requestExit("the scenario's end"); });

    if (options.beforeStart) options.beforeStart();
    std::u16string toolPath = dev::utf16(scenario.device.toolPath);
    const dev::Program* program = device.findProgram(toolPath);
    // The pid the next process gets is the started program's.
    run.startedPid = device.nextPid;
    Json code = nullptr;
    try {
      int exitCode = program ? dev::runProgram(toolPath) : -1;
      if (!program) {
        run.problem = "no program of the device is found by the file name of " + scenario.device.toolPath;
      } else {
        result.programExitCode = exitCode;
        code = exitCode;
      }
    } catch (const dev::DeviceHalt& halt) {
      if (run.problem.empty()) run.problem = "the device halted: " + halt.reason;
      device.emit("halt", {{"reason", halt.reason}});
    }
    device.emit("exit", {{"code", code}});
    result.deviceMs = device.now();
    if (options.afterEnd) options.afterEnd();
    if (options.keepEvents)
      result.events.assign(device.events.begin() + static_cast<std::ptrdiff_t>(firstEvent), device.events.end());
    if (options.strict && run.problem.empty()) run.problem = unanswered.problem();
    if (options.timeline) options.timeline->flush();
    if (options.events) options.events->flush();
  } catch (const SetupProblem& p) {
    run.problem = p.text;
  } catch (const UnusableInput& p) {
    result.status = 2;
    run.problem = p.text;
  } catch (const std::bad_alloc&) {
    run.problem = "out of memory";
  } catch (const std::exception& e) {
    run.problem = e.what();
  }
  result.problem = run.problem;
  if (result.status == 0) result.status = run.problem.empty() ? 0 : 1;
  return result;
}

}  // namespace sim
