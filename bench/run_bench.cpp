// run_bench.cpp - a scenario run at 480 x 640 past the 300 points of the
// drive fixture, one device hour, with the track log on:
//   runDriving   the host's read-outs move along the track every second
//   runStill     the read-outs stay at the track's first point
//   runStartUp   a whole runner process playing a 1-second scenario
// Each reports device time / wall time (start-up: milliseconds a run).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "drive_fixture.h"
#include "replay/replay.h"
#include "run/run.h"
#include "scenario/scenario.h"
#include "track/track_reader.h"

namespace {

constexpr int HOUR_S = 3600;
constexpr int START_UP_RUNS = 15;

// The replay's own scenario for the hour, played as `run` plays one; when
// still, its timeline stops after the host's first position.
sim::Scenario hourScenario(const bench::ScratchFolder& dir, bool still) {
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
  return sim::parseScenario(json.dump(), "bench.json", dir.path());
}

void playHour(benchmark::State& state, bool still) {
  bench::ScratchFolder dir;
  sim::Scenario scenario = hourScenario(dir, still);
  sim::RunOptions options;
  options.outDir = dir.path() / "out";
  double deviceS = 0, wallS = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sim::RunResult r = sim::runScenario(scenario, options);
    wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    deviceS += static_cast<double>(r.deviceMs) / 1000.0;
    if (r.status != 0) {
      state.SkipWithError(r.problem.c_str());
      break;
    }
  }
  state.counters["deviceToWall"] = deviceS / wallS;
}

void runDriving(benchmark::State& state) { playHour(state, false); }
void runStill(benchmark::State& state) { playHour(state, true); }
BENCHMARK(runDriving)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(runStill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The median of several whole runs: the process starting, loading the
// scenario, setting the device up, one device second, writing its events.
void runStartUp(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string scenario = dir.write("second.json", R"({"end": 1})").string();
  std::string events = (dir.path() / "events.jsonl").string();
  std::vector<double> walls;
  for (auto _ : state) {
    walls.clear();
    for (int i = 0; i < START_UP_RUNS; ++i) {
      bench::ChildRun r = bench::runSim({"run", scenario, "--events", events, "--out", (dir.path() / "out").string()});
      if (r.exitCode != 0) state.SkipWithError("the 1-second run failed");
      walls.push_back(r.wallSeconds);
    }
  }
  std::sort(walls.begin(), walls.end());
  state.counters["startUp_ms"] = walls[walls.size() / 2] * 1000.0;
}
BENCHMARK(runStartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
