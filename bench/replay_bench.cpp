// replay_bench.cpp - replays end to end past the 300 points of the drive
// fixture, with every alert's screenshot and the report:
//   replayHour     a 1-hour track in this process: device time / wall time
//   replayMemory   1-hour and 10-hour replays as whole runner processes:
//                  their peak memory and the ratio of the two
//   batchReplay    16 one-hour drives as one batch, against one alone
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "drive_fixture.h"
#include "replay/replay.h"
#include "track/track_reader.h"

namespace {

constexpr int HOUR_S = 3600;

void replayHour(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::filesystem::path gpx = dir.write("drive.gpx", bench::driveGpx(HOUR_S));
  sim::Track track = sim::readTrackFile(gpx);
  sim::ReplayOptions options;
  options.points = dir.write("points.rcm", bench::drivePointsRcm());
  options.outDir = dir.path() / "out";
  sim::ReplayResult result;
  double wall = 0;
  for (auto _ : state) {
    result = sim::runReplay(track, options);
    wall += result.wallSeconds;
  }
  if (result.status != 0) state.SkipWithError(result.problem.c_str());
  double iterations = static_cast<double>(state.iterations());
  state.counters["deviceToWall"] = static_cast<double>(result.deviceMs) / 1000.0 / (wall / iterations);
  state.counters["alerts"] = static_cast<double>(result.alerts.size());
  state.counters["logLines"] = static_cast<double>(result.trackLog.lines);
}
BENCHMARK(replayHour)->Unit(benchmark::kMillisecond)->Iterations(3);

void replayMemory(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::string hour = dir.write("hour.gpx", bench::driveGpx(HOUR_S)).string();
  std::string tenHours = dir.write("ten.gpx", bench::driveGpx(10 * HOUR_S)).string();
  bench::ChildRun one, ten;
  // The replays tell their own peak: a child's usage figures would include
  // this process's memory, which it starts as.
  std::string oneSummary = (dir.path() / "one.json").string(), tenSummary = (dir.path() / "ten.json").string();
  for (auto _ : state) {
    one = bench::runSim({"replay", "--points", points, "--track", hour, "--out", (dir.path() / "one").string(),
                         "--summary", oneSummary});
    ten = bench::runSim({"replay", "--points", points, "--track", tenHours, "--out", (dir.path() / "ten").string(),
                         "--summary", tenSummary});
  }
  if (one.exitCode != 0 || ten.exitCode != 0) state.SkipWithError("a replay failed");
  auto peakKb = [](const std::string& file) {
    std::ifstream in(file);
    sim::Json s = sim::Json::parse(in, nullptr, false);
    return s.is_object() ? s.value("peakMemoryKb", 0.0) : 0.0;
  };
  double oneKb = peakKb(oneSummary), tenKb = peakKb(tenSummary);
  state.counters["peakMB_1h"] = oneKb / 1024.0;
  state.counters["peakMB_10h"] = tenKb / 1024.0;
  state.counters["peak10hTo1h"] = oneKb > 0 ? tenKb / oneKb : 0.0;
  state.counters["wall_10h_s"] = ten.wallSeconds;
}
BENCHMARK(replayMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

namespace {

constexpr int BATCH_DRIVES = 16;

// 16 one-hour drives (each starting further round the circle) as one batch
// replay, against one drive alone: the batch's wall time over the single
// drive's wall time x 16 / cores (1 would be a perfect spread).
void batchReplay(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::filesystem::create_directories(dir.path() / "tracks");
  for (int i = 0; i < BATCH_DRIVES; ++i)
    dir.write("tracks/drive-" + std::to_string(i + 1) + ".gpx", bench::driveGpx(HOUR_S, i));
  std::string single = (dir.path() / "tracks" / "drive-1.gpx").string();
  bench::ChildRun one, batch;
  for (auto _ : state) {
    one = bench::runSim({"replay", "--points", points, "--track", single, "--out", (dir.path() / "one").string()});
    batch = bench::runSim(
        {"replay", "--points", points, "--track", (dir.path() / "tracks").string(), "--out", (dir.path() / "all").string()});
  }
  if (one.exitCode != 0 || batch.exitCode != 0) state.SkipWithError("a replay failed");
  double cores = std::max(1u, std::thread::hardware_concurrency());
  state.counters["cores"] = cores;
  state.counters["single_wall_s"] = one.wallSeconds;
  state.counters["batch_wall_s"] = batch.wallSeconds;
  state.counters["batchToIdeal"] = batch.wallSeconds / (one.wallSeconds * BATCH_DRIVES / cores);
}
BENCHMARK(batchReplay)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
