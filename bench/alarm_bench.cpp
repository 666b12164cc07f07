// alarm_bench.cpp - one proximity pass over 300 points, the most a tick
// evaluates: reading every row back from the list, splitting it, the
// distance and the ladder. Two cases: a quiet pass (nothing crosses, the
// usual tick) and a pass in which every row crosses a threshold (every row
// formats its message and raises the one before it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "alarm/proximity.h"
#include "app/app_state.h"
#include "controls/controls.h"
#include "core/device.h"
#include "kernel/processes.h"
#include "kernel/storage.h"

namespace {

constexpr int ROWS = static_cast<int>(MAX_EVALUATED_ROWS);  // the most a pass looks at
constexpr LONG HERE_LON = 503068860;
constexpr LONG HERE_LAT = 128482120;
constexpr const char16_t* BENCH_EXE = u"\\Windows\\alarmbench.exe";

std::function<void()> g_body;

int WINAPI benchEntry(HINSTANCE, HINSTANCE, LPWSTR, int) {
  g_body();
  return 0;
}

struct AlarmBenchDevice {
  std::filesystem::path root;
  std::unique_ptr<dev::Device> device;

  AlarmBenchDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-alarm-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    root = pattern;
    dev::DeviceConfig config;
    config.root = root;
    device = std::make_unique<dev::Device>(config);
    dev::writeDeviceFile(BENCH_EXE, "MZ");
    dev::Program program;
    program.name = "alarm bench";
    program.matches = [](const std::u16string& name) { return dev::sameName(name, u"alarmbench.exe"); };
    program.entry = benchEntry;
    dev::installProgram(program);
  }
  ~AlarmBenchDevice() {
    device.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void run(std::function<void()> body) {
    g_body = std::move(body);
    dev::runProgram(BENCH_EXE);
  }
};


// 300 rows like the reader writes them, every third one a "!!" or "!!!"
// point, all between 2 and 20 km away.
void fillList() {
  resetAppState();
  AppState.pointList =
      CreateWindowExW(0, dev::LISTBOX_CLASS, u"", WS_POPUP, 0, 0, 240, 200, nullptr, nullptr, nullptr, nullptr);
  const char16_t* marks[] = {u"", u"!!", u"!!!"};
  for (int i = 0; i < ROWS; ++i) {
    std::u16string row = u"地点" + dev::utf16(std::to_string(i)) + marks[i % 3] + u"," +
                         dev::utf16(std::to_string(HERE_LON + 1000 * i)) + u"," +
                         dev::utf16(std::to_string(HERE_LAT + 7000 + 240 * i));
    SendMessageW(AppState.pointList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  AppState.currentLon = HERE_LON;
  AppState.currentLat = HERE_LAT;
  AppState.alarmSoundEnabled = 0;
}

// Each benchmark makes its own device and lets it go, so the others can.
void quietPass(benchmark::State& state) {
  AlarmBenchDevice bench;
  bench.run([&] {
    fillList();
    evaluateProximity();  // records the distances; nothing moves after it
    for (auto _ : state) {
      evaluateProximity();
      benchmark::DoNotOptimize(AppState.lastDistance[ROWS - 1]);
    }
    if (AppState.alertIndex != -1) state.SkipWithError("a quiet pass fired");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ROWS);
  });
}
BENCHMARK(quietPass)->Unit(benchmark::kMicrosecond);

void everyRowCrosses(benchmark::State& state) {
  AlarmBenchDevice bench;
  bench.run([&] {
    fillList();
    for (auto _ : state) {
      for (int i = 0; i < ROWS; ++i) AppState.lastDistance[i] = 200000;
      evaluateProximity();
      benchmark::DoNotOptimize(AppState.alertText[0]);
    }
    if (AppState.alertIndex != ROWS - 1) state.SkipWithError("the last row did not fire");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * ROWS);
  });
}
BENCHMARK(everyRowCrosses)->Unit(benchmark::kMicrosecond);

}  // namespace
