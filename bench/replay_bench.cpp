// replay_bench.cpp - replays end to end past the 300 points of the drive
// fixture, with every alert's screenshot and the report:
//   replayHour     a 1-hour track: device time / wall time in this process
//                  (deviceToWall, the replay alone) and as a whole
//                  `vtalarm-sim replay` process started from outside
//                  (process_deviceToWall: reading the track and the
//                  points, the report and every file; process_peakMB)
//   replayMemory   1-hour and 10-hour replays as whole runner processes:
//                  their peak memory (the median of five runs) and the
//                  ratio of the two
//   batchReplay    64 one-hour drives as one batch, against one alone, on
//                  all cores and on four of them (the median of five runs
//                  of each)
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cli/batch_replay.h"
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
  std::vector<bench::ChildRun> processes;
  auto whole = [&] {
    return bench::runSim({"replay", "--points", options.points.string(), "--track", gpx.string(), "--out",
                          (dir.path() / "process").string()});
  };
  for (auto _ : state) {
    result = sim::runReplay(track, options);
    wall += result.wallSeconds;
    processes.push_back(whole());
  }
  if (result.status != 0) state.SkipWithError(result.problem.c_str());
  for (const bench::ChildRun& p : processes)
    if (p.exitCode != 0) state.SkipWithError("the whole replay failed");
  bench::ChildRun process = bench::medianRun(processes);
  double iterations = static_cast<double>(state.iterations());
  double deviceS = static_cast<double>(result.deviceMs) / 1000.0;
  state.counters["deviceToWall"] = deviceS / (wall / iterations);
  state.counters["process_deviceToWall"] = deviceS / process.wallSeconds;
  state.counters["process_deviceToWall_cpu"] = deviceS / process.cpuSeconds;
  state.counters["process_peakMB"] = process.peakMB;
  state.counters["alerts"] = static_cast<double>(result.alerts.size());
  state.counters["logLines"] = static_cast<double>(result.trackLog.lines);
}
BENCHMARK(replayHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each size is replayed MEMORY_RUNS times and its median peak taken: a
// process's peak moves by some hundreds of KB from run to run with the
// pages of the program it has touched when its heap is at its highest.
constexpr int MEMORY_RUNS = 5;

void replayMemory(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::string hour = dir.write("hour.gpx", bench::driveGpx(HOUR_S)).string();
  std::string tenHours = dir.write("ten.gpx", bench::driveGpx(10 * HOUR_S)).string();
  // The replays tell their own peak: a child's usage figures would include
  // this process's memory, which it starts as.
  auto medianPeakKb = [&](const std::string& track, const std::string& name, double& wall) {
    std::vector<double> peaks;
    for (int i = 0; i < MEMORY_RUNS; ++i) {
      std::string summary = (dir.path() / (name + ".json")).string();
      bench::ChildRun run = bench::runSim({"replay", "--points", points, "--track", track, "--out",
                                           (dir.path() / name).string(), "--summary", summary});
      if (run.exitCode != 0) return -1.0;
      wall = run.wallSeconds;
      std::ifstream in(summary);
      sim::Json s = sim::Json::parse(in, nullptr, false);
      peaks.push_back(s.is_object() ? s.value("peakMemoryKb", 0.0) : 0.0);
    }
    std::sort(peaks.begin(), peaks.end());
    return peaks[peaks.size() / 2];
  };
  double oneKb = 0, tenKb = 0, oneWall = 0, tenWall = 0;
  for (auto _ : state) {
    oneKb = medianPeakKb(hour, "one", oneWall);
    tenKb = medianPeakKb(tenHours, "ten", tenWall);
  }
  if (oneKb < 0 || tenKb < 0) state.SkipWithError("a replay failed");
  state.counters["peakMB_1h"] = oneKb / 1024.0;
  state.counters["peakMB_10h"] = tenKb / 1024.0;
  state.counters["peak10hTo1h"] = oneKb > 0 ? tenKb / oneKb : 0.0;
  state.counters["wall_10h_s"] = tenWall;
}
BENCHMARK(replayMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

namespace {

constexpr int BATCH_DRIVES = 64;
// A single drive and a batch each take a fraction of a second: one run
// of either moves by a tenth from the next.
constexpr int BATCH_RUNS = 5;
constexpr size_t FEW_CORES = 4;  // the second batch is held to this many CPUs, as taskset would

// Holds this thread, and so the runners it starts and theirs, to `cpus`
// while it lives.
class PinnedTo {
 public:
  explicit PinnedTo(const std::vector<int>& cpus) {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  ~PinnedTo() { sched_setaffinity(0, sizeof before_, &before_); }
  PinnedTo(const PinnedTo&) = delete;
  PinnedTo& operator=(const PinnedTo&) = delete;

 private:
  cpu_set_t before_;
};

double childrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Idle and total time of `cpus` so far (jiffies, from /proc/stat).
std::pair<double, double> cpuIdleAndTotal(const std::vector<int>& cpus) {
  std::ifstream stat("/proc/stat");
  double idle = 0, total = 0;
  for (std::string line; std::getline(stat, line);) {
    int cpu = -1;
    double f[8] = {0};
    if (std::sscanf(line.c_str(), "cpu%d %lf %lf %lf %lf %lf %lf %lf %lf", &cpu, &f[0], &f[1], &f[2], &f[3], &f[4],
                    &f[5], &f[6], &f[7]) < 5 ||
        std::find(cpus.begin(), cpus.end(), cpu) == cpus.end())
      continue;
    idle += f[3] + f[4];
    for (double x : f) total += x;
  }
  return {idle, total};
}

// A runner process timed as a whole, with the CPU time it and its drives
// used, and the share of the time that `cpus` stood idle meanwhile.
struct TimedRun {
  bench::ChildRun run;
  double cpuSeconds = 0;
  double idleShare = 0;
};

TimedRun timedRun(const std::vector<std::string>& args, const std::vector<int>& cpus) {
  double before = childrenCpuSeconds();
  std::pair<double, double> stat = cpuIdleAndTotal(cpus);
  TimedRun t;
  t.run = bench::runSim(args);
  t.cpuSeconds = childrenCpuSeconds() - before;
  std::pair<double, double> after = cpuIdleAndTotal(cpus);
  if (after.second > stat.second) t.idleShare = (after.first - stat.first) / (after.second - stat.second);
  return t;
}

// 64 one-hour drives (each starting further round the circle) as one batch
// replay with the default --jobs (one drive a core), against one drive
// alone as a batch runs a drive that has a core of its own (held to one
// CPU, --screenshot-thread off), each the median of BATCH_RUNS runs taken
// in turn (the figures below are those of the median runs). The single
// drive left free (free_wall_s, freeBusy) writes its screenshots and its
// report on threads of their own and takes more than one core, which a
// drive among as many others as there are cores never has: it is shown
// beside, not the measure.
// batchToIdeal is the batch's wall time over the single drive's wall time
// x 64 / cores (1 would be a perfect spread; the goal is at most 1.15); it
// is the product of three figures that say where the time went:
//   cpuPerDriveToSingle  CPU time a drive takes in the batch over alone
//                        (caches, memory, a host's shared cores, and the
//                        threads of the drives that get them)
//   singleBusy           the single drive's CPU time over its wall time
//   coresBusy            the batch's CPU time over its wall time x cores
//                        (the rest went idle or to other processes:
//                        coresIdle is the idle share, a last round or
//                        waiting; what is left of 1 is other load)
// batchToIdeal = cpuPerDriveToSingle x singleBusy / coresBusy. `allCores`
// uses every CPU the process may run on; `fourCores` holds the runners to
// FEW_CORES of them. load1 is the machine's load before the run.
// roundsBound is the best whole rounds of equal drives, one a core, can do
// (ceil(64 / cores) rounds over 64 / cores): where the cores do not divide
// 64, the last round leaves cores idle, which the last drives' threads
// take.
void batchReplay(benchmark::State& state, bool fewCores) {
  std::vector<int> cpus = sim::usableCpus();
  if (cpus.empty()) {
    state.SkipWithError("cannot read the CPUs this process may run on");
    return;
  }
  if (fewCores) cpus.resize(std::min(cpus.size(), FEW_CORES));
  bench::ScratchFolder dir;
  std::string points = dir.write("points.rcm", bench::drivePointsRcm()).string();
  std::filesystem::create_directories(dir.path() / "tracks");
  for (int i = 0; i < BATCH_DRIVES; ++i)
    dir.write("tracks/drive-" + std::to_string(i + 1) + ".gpx", bench::driveGpx(HOUR_S, i));
  std::string single = (dir.path() / "tracks" / "drive-1.gpx").string();
  double load[1] = {0};
  getloadavg(load, 1);
  // Each is run BATCH_RUNS times, in turn; the run of the median wall time
  // is the one reported.
  std::vector<TimedRun> ones, frees, batches;
  bool failed = false;
  for (auto _ : state) {
    PinnedTo pinned(cpus);
    for (int r = 0; r < BATCH_RUNS; ++r) {
      // Each run's output is removed once it is timed: the next run would
      // otherwise share the machine with the writing back of its files.
      auto timedInto = [&](std::vector<std::string> args, const std::string& out) {
        std::filesystem::path folder = dir.path() / out;
        args.insert(args.end(), {"--out", folder.string()});
        TimedRun t = timedRun(args, cpus);
        std::filesystem::remove_all(folder);
        return t;
      };
      {
        PinnedTo oneCore({cpus.front()});
        ones.push_back(timedInto({"replay", "--points", points, "--track", single, "--screenshot-thread", "off"}, "one"));
      }
      frees.push_back(timedInto({"replay", "--points", points, "--track", single}, "free"));
      std::string tracks = (dir.path() / "tracks").string();
      batches.push_back(timedInto({"replay", "--points", points, "--track", tracks}, "all"));
    }
  }
  for (const std::vector<TimedRun>* runs : {&ones, &frees, &batches})
    for (const TimedRun& t : *runs) failed |= t.run.exitCode != 0;
  if (failed || ones.empty()) {
    state.SkipWithError("a replay failed");
    return;
  }
  auto median = [](std::vector<TimedRun> runs) {
    if (runs.empty()) return TimedRun{};
    std::sort(runs.begin(), runs.end(),
              [](const TimedRun& a, const TimedRun& b) { return a.run.wallSeconds < b.run.wallSeconds; });
    return runs[runs.size() / 2];
  };
  TimedRun one = median(ones), free = median(frees), batch = median(batches);
  double cores = static_cast<double>(cpus.size());
  double rounds = std::ceil(BATCH_DRIVES / cores);
  state.counters["roundsBound"] = rounds / (BATCH_DRIVES / cores);
  state.counters["cores"] = cores;
  state.counters["load1"] = load[0];
  state.counters["single_wall_s"] = one.run.wallSeconds;
  state.counters["free_wall_s"] = free.run.wallSeconds;
  state.counters["freeBusy"] = free.cpuSeconds / free.run.wallSeconds;
  state.counters["batch_wall_s"] = batch.run.wallSeconds;
  state.counters["batchToIdeal"] = batch.run.wallSeconds / (one.run.wallSeconds * BATCH_DRIVES / cores);
  state.counters["cpuPerDriveToSingle"] = batch.cpuSeconds / BATCH_DRIVES / one.cpuSeconds;
  state.counters["singleBusy"] = one.cpuSeconds / one.run.wallSeconds;
  state.counters["coresBusy"] = batch.cpuSeconds / (batch.run.wallSeconds * cores);
  state.counters["coresIdle"] = batch.idleShare;
}
BENCHMARK_CAPTURE(batchReplay, allCores, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(batchReplay, fourCores, true)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
