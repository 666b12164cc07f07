// points_bench.cpp - the custom information file reader's speed on a 50 MB
// file of random bytes with planted records, as a ratio to a plain
// sequential read of the same file through the same device stream (64 KiB
// blocks with fread), and to a loop of fgetc over the file. The reader takes
// the file in 64 KiB blocks and goes from one possible header to the next
// with memchr; the second ratio shows what a reader taking every byte with
// fgetc would cost.
//
// pointsCommand is what a user waits for: `vtalarm-sim points FILE` on the
// same file as a whole process started from outside (its wall time and
// peak memory, the median of POINTS_RUNS), against `dd bs=64K` reading the
// file once to /dev/null, also a whole process, taken in turn with it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "alarm/proximity.h"
#include "app/app_state.h"
#include "controls/controls.h"
#include "core/device.h"
#include "kernel/processes.h"
#include "kernel/storage.h"
#include "points/point_file.h"
#include "drive_fixture.h"
#include "points/rcm_writer.h"

namespace {

constexpr size_t FILE_BYTES = 50u * 1024 * 1024;
constexpr size_t READ_BLOCK = 64 * 1024;
constexpr int PLANTED = static_cast<int>(MAX_EVALUATED_ROWS);  // a full list's worth
constexpr const char16_t* FILE_PATH = u"\\My Documents\\big.rcm";
constexpr const char16_t* BENCH_EXE = u"\\Windows\\pointsbench.exe";
constexpr const char* DD_PATH = "/bin/dd";

// The 50 MB of random bytes with the PLANTED records in them.
std::string bigFile() {
  std::vector<sim::RcmRecord> planted;
  for (int i = 0; i < PLANTED; ++i) {
    sim::RcmRecord r;
    r.name = "地点" + std::to_string(i);
    r.lon = 460000000 + i * 199999;
    r.lat = 90000000 + i * 149999;
    planted.push_back(r);
  }
  return sim::randomRcmFile(FILE_BYTES, 20091218, planted);
}

std::function<void()> g_body;

int WINAPI benchEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  g_body();
  return 0;
}

// One device for the whole run, its storage holding the file.
struct BenchDevice {
  std::filesystem::path root;
  std::unique_ptr<dev::Device> device;
  size_t rows = 0;

  BenchDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    root = pattern;
    dev::DeviceConfig config;
    config.root = root;
    device = std::make_unique<dev::Device>(config);
    dev::writeDeviceFile(FILE_PATH, bigFile());
    dev::writeDeviceFile(BENCH_EXE, "MZ");
    dev::Program program;
    program.name = "points bench";
    program.matches = [](const std::u16string& name) { return dev::sameName(name, u"pointsbench.exe"); };
    program.entry = benchEntry;
    dev::installProgram(program);
  }
  ~BenchDevice() {
    device.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Runs body as a native program of the device.
  void run(std::function<void()> body) {
    g_body = std::move(body);
    dev::runProgram(BENCH_EXE);
  }
};

// The same file on the host, one byte at a time with getc_unlocked: what a
// C library's own buffered byte read costs.
double hostByteReadSeconds(const std::filesystem::path& file) {
  auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen(file.c_str(), "rb");
  size_t total = 0;
  for (int c; f && (c = getc_unlocked(f)) != EOF;) total += static_cast<size_t>(c);
  if (f) std::fclose(f);
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double sequentialReadSeconds() {
  std::vector<char> block(READ_BLOCK);
  auto start = std::chrono::steady_clock::now();
  FILE* f = _wfopen(FILE_PATH, u"rb");
  size_t total = 0;
  for (size_t n; f && (n = fread(block.data(), 1, block.size(), f)) > 0;) total += n;
  if (f) fclose(f);
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same file one byte at a time with fgetc, as the reader takes it: the
// part of the load's time that is the stream's own.
double byteReadSeconds() {
  auto start = std::chrono::steady_clock::now();
  FILE* f = _wfopen(FILE_PATH, u"rb");
  size_t total = 0;
  for (int c; f && (c = fgetc(f)) != EOF;) total += static_cast<size_t>(c);
  if (f) fclose(f);
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void loadPointFileBench(benchmark::State& state) {
  // The device lives only as long as this benchmark: the others make their own.
  BenchDevice bench;
  std::filesystem::path hostFile = dev::hostPath(FILE_PATH).value_or(std::filesystem::path());
  double hostBytesBest = 1e9;
  for (int i = 0; i < 3; ++i) hostBytesBest = std::min(hostBytesBest, hostByteReadSeconds(hostFile));
  bench.run([&] {
    resetAppState();
    AppState.pointList = CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_POPUP, 0, 0, 240, 200, nullptr, nullptr,
                                         nullptr, nullptr);
    wsprintfW(AppState.rcmPath, u"%s", FILE_PATH);
    double readBest = 1e9;
    double bytesBest = 1e9;
    for (int i = 0; i < 3; ++i) readBest = std::min(readBest, sequentialReadSeconds());
    for (int i = 0; i < 3; ++i) bytesBest = std::min(bytesBest, byteReadSeconds());
    double loadTotal = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      loadPointFile();
      loadTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    size_t rows = static_cast<size_t>(SendMessageW(AppState.pointList, LB_GETCOUNT, 0, 0));
    if (rows != PLANTED) state.SkipWithError("the load did not find every planted record");
    double loadSeconds = loadTotal / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_BYTES));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["read_MB_per_s"] = static_cast<double>(FILE_BYTES) / readBest / 1e6;
    state.counters["load_MB_per_s"] = static_cast<double>(FILE_BYTES) / loadSeconds / 1e6;
    // Load throughput over the plain read's: 1 would be as fast as reading.
    state.counters["load_to_read_ratio"] = readBest / loadSeconds;
    state.counters["load_to_fgetc_ratio"] = bytesBest / loadSeconds;
    state.counters["load_to_getc_unlocked_ratio"] = hostBytesBest / loadSeconds;
  });
}
BENCHMARK(loadPointFileBench)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int POINTS_RUNS = 11;

void pointsCommand(benchmark::State& state) {
  bench::ScratchFolder dir;
  std::string file = dir.write("big.rcm", bigFile()).string();
  std::vector<bench::ChildRun> points, reads;
  for (auto _ : state) {
    for (int i = 0; i < POINTS_RUNS; ++i) {
      points.push_back(bench::runSim({"points", file}));
      reads.push_back(bench::runProcess(DD_PATH, {"if=" + file, "of=/dev/null", "bs=64K"}));
    }
  }
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].exitCode != 0 || reads[i].exitCode != 0) {
      state.SkipWithError("points or dd failed");
      return;
    }
  bench::ChildRun p = bench::medianRun(points), r = bench::medianRun(reads);
  state.counters["process_ms"] = p.wallSeconds * 1000;
  state.counters["process_peakMB"] = p.peakMB;
  state.counters["read_ms"] = r.wallSeconds * 1000;
  state.counters["processToRead"] = p.wallSeconds / r.wallSeconds;
  if (r.cpuSeconds > 0) state.counters["processToRead_cpu"] = p.cpuSeconds / r.cpuSeconds;
}
BENCHMARK(pointsCommand)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
