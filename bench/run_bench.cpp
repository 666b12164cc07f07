// run_bench.cpp - a scenario run at 480 x 640 past the 300 points of the
// drive fixture, one device hour, with the track log on:
//   runDriving   the host's read-outs move along the track every second
//   runStill     the read-outs stay at the track's first point
//   runStartUp   a whole runner process playing a 1-second scenario,
//                against `vtalarm-sim --version`
// Each reports device time / wall time in this process (deviceToWall) and
// as a whole `vtalarm-sim run` process started from outside
// (process_deviceToWall, its peak memory process_peakMB; driving, the
// scenario as a user writes it, one `drive {track}` step, and
// process_inlineSteps_deviceToWall for the in-process scenario's 3,600
// inline steps, whose loading is a tenth of the run), beside the limit
// the tool's own work allows: toolTick_us is what the tool's timer message
// takes on average in the in-process run (its reads of the screen, the
// proximity pass over the 300 rows, the banner, its track log line, with
// the device calls they make), toolOnly_deviceToWall the device time over
// wall time a run would reach if it cost nothing but that, and
// processToToolOnly the whole process's share of it. The same figures in
// CPU time (the _cpu counters: the tool's thread time in its ticks, the
// whole process's user and system time) hold on a loaded machine, where
// wall times take in the waits for a core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "core/device.h"
#include "drive_fixture.h"
#include "replay/replay.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "track/track_reader.h"

namespace {

constexpr int HOUR_S = 3600;
constexpr int PROCESS_RUNS = 3;
constexpr int START_UP_RUNS = 21;
// The tool's main window, and when its timer is surely running.
constexpr const char16_t* TOOL_WINDOW_CLASS = u"VTALM";
constexpr uint64_t TOOL_TIMED_FROM_MS = 2000;

// The replay's own scenario for the hour, played as `run` plays one; when
// still, its timeline stops after the host's first position.
sim::Json hourScenario(const bench::ScratchFolder& dir, bool still) {
  sim::Track track = sim::readTrackFile(dir.write("drive.gpx", bench::driveGpx(HOUR_S)));
  sim::ReplayOptions options;
  options.points = dir.write("points.rcm", bench::drivePointsRcm());
  options.screenWidth = 480;
  options.screenHeight = 640;
  sim::Json json = sim::replayScenario(track, options);
  if (still) {
    sim::Json& steps = json["timeline"];
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(sim::REPLAY_SET_UP_STEPS + 1), steps.end());
  }
  return json;
}

// The hour as a user writes it: the same set-up, and the drive as one step
// that follows the track file (drive.gpx beside the scenario) rather than
// a step from each track point to the next.
sim::Json trackStepScenario(const sim::Json& hour) {
  sim::Json json = hour;
  sim::Json& steps = json["timeline"];
  sim::Json start = steps[sim::REPLAY_SET_UP_STEPS], last = steps.back();
  steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(sim::REPLAY_SET_UP_STEPS + 1), steps.end());
  steps.push_back({{"at", start["at"]}, {"drive", {{"track", "drive.gpx"}}}});
  steps.push_back(last);
  return json;
}

// The time the tool's window procedure spends on its timer messages.
struct ToolTicks {
  WNDPROC proc = nullptr;
  double seconds = 0;
  double cpuSeconds = 0;
  uint64_t ticks = 0;
};
ToolTicks g_ticks;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

LRESULT CALLBACK timedToolProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_TIMER) return g_ticks.proc(window, message, w, l);
  auto start = std::chrono::steady_clock::now();
  double cpu = threadCpuSeconds();
  LRESULT r = g_ticks.proc(window, message, w, l);
  g_ticks.cpuSeconds += threadCpuSeconds() - cpu;
  g_ticks.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ++g_ticks.ticks;
  return r;
}

// Once the tool runs, its main window's procedure is timed.
void timeToolTicks() {
  dev::Device& d = dev::device();
  d.schedule(TOOL_TIMED_FROM_MS, 0, "bench: time the tool's ticks", [] {
    for (auto& [handle, w] : dev::device().windows)
      if (w->className == TOOL_WINDOW_CLASS && !w->destroyed && w->proc && w->proc != timedToolProc) {
        g_ticks.proc = w->proc;
        w->proc = timedToolProc;
      }
  });
}

void playHour(benchmark::State& state, bool still) {
  bench::ScratchFolder dir;
  sim::Json json = hourScenario(dir, still);
  sim::Scenario scenario = sim::parseScenario(json.dump(), "bench.json", dir.path());
  // Still, the two scenarios are the same; driving, the whole process plays
  // the one a user writes (the inline one's figure beside it).
  std::string inlineFile = dir.write("inline.json", json.dump()).string();
  std::string file = still ? inlineFile : dir.write("hour.json", trackStepScenario(json).dump()).string();
  sim::RunOptions options;
  options.outDir = dir.path() / "out";
  options.keepEvents = false;
  options.beforeStart = timeToolTicks;
  g_ticks = ToolTicks{};
  double deviceS = 0, wallS = 0, cpuS = 0;
  std::vector<bench::ChildRun> processes;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpu = processCpuSeconds();
    sim::RunResult r = sim::runScenario(scenario, options);
    cpuS += processCpuSeconds() - cpu;
    wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    deviceS += static_cast<double>(r.deviceMs) / 1000.0;
    if (r.status != 0) {
      state.SkipWithError(r.problem.c_str());
      return;
    }
    bench::ChildRun p = bench::runSim({"run", file, "--out", (dir.path() / "process").string()});
    if (p.exitCode != 0) {
      state.SkipWithError("the whole run failed");
      return;
    }
    processes.push_back(p);
  }
  while (processes.size() < PROCESS_RUNS)
    processes.push_back(bench::runSim({"run", file, "--out", (dir.path() / "process").string()}));
  bench::ChildRun process = bench::medianRun(processes);
  if (!still) {
    std::vector<bench::ChildRun> inlines;
    for (int i = 0; i < PROCESS_RUNS; ++i)
      inlines.push_back(bench::runSim({"run", inlineFile, "--out", (dir.path() / "process").string()}));
    state.counters["process_inlineSteps_deviceToWall"] =
        deviceS / static_cast<double>(state.iterations()) / bench::medianRun(inlines).wallSeconds;
  }
  double deviceRunS = deviceS / static_cast<double>(state.iterations());
  double ticks = static_cast<double>(g_ticks.ticks);
  double tickS = ticks > 0 ? g_ticks.seconds / ticks : 0, tickCpuS = ticks > 0 ? g_ticks.cpuSeconds / ticks : 0;
  state.counters["deviceToWall"] = deviceS / wallS;
  state.counters["deviceToWall_cpu"] = deviceS / cpuS;
  state.counters["process_deviceToWall"] = deviceRunS / process.wallSeconds;
  state.counters["process_deviceToWall_cpu"] = deviceRunS / process.cpuSeconds;
  state.counters["process_peakMB"] = process.peakMB;
  state.counters["toolTick_us"] = tickS * 1e6;
  state.counters["toolTick_cpu_us"] = tickCpuS * 1e6;
  if (tickS > 0 && tickCpuS > 0) {
    state.counters["toolOnly_deviceToWall"] = 1.0 / tickS;
    state.counters["processToToolOnly"] = deviceRunS / process.wallSeconds * tickS;
    state.counters["processToToolOnly_cpu"] = deviceRunS / process.cpuSeconds * tickCpuS;
  }
}

void runDriving(benchmark::State& state) { playHour(state, false); }
void runStill(benchmark::State& state) { playHour(state, true); }
BENCHMARK(runDriving)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(runStill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The medians of START_UP_RUNS whole runs, taken in turn with as many of
// `vtalarm-sim --version`: the process starting, loading the scenario,
// setting the device up, one device second, writing its events, against
// the process starting alone. startUpToVersion is the ratio of the two.
void runStartUp(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string scenario = dir.write("second.json", R"({"end": 1})").string();
  std::string events = (dir.path() / "events.jsonl").string();
  std::vector<bench::ChildRun> runs, versions;
  for (auto _ : state) {
    for (int i = 0; i < START_UP_RUNS; ++i) {
      bench::ChildRun r = bench::runSim({"run", scenario, "--events", events, "--out", (dir.path() / "out").string()});
      bench::ChildRun v = bench::runSim({"--version"});
      if (r.exitCode != 0 || v.exitCode != 0) {
        state.SkipWithError("the 1-second run or --version failed");
        return;
      }
      runs.push_back(r);
      versions.push_back(v);
    }
  }
  bench::ChildRun run = bench::medianRun(runs), version = bench::medianRun(versions);
  auto medianCpu = [](std::vector<bench::ChildRun> all) {
    std::sort(all.begin(), all.end(), [](const bench::ChildRun& a, const bench::ChildRun& b) { return a.cpuSeconds < b.cpuSeconds; });
    return all[all.size() / 2].cpuSeconds;
  };
  state.counters["startUp_ms"] = run.wallSeconds * 1000.0;
  state.counters["version_ms"] = version.wallSeconds * 1000.0;
  state.counters["startUpToVersion"] = run.wallSeconds / version.wallSeconds;
  double versionCpu = medianCpu(versions);
  if (versionCpu > 0) state.counters["startUpToVersion_cpu"] = medianCpu(runs) / versionCpu;
  state.counters["startUp_peakMB"] = run.peakMB;
}
BENCHMARK(runStartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
