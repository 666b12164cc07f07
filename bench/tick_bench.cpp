// tick_bench.cpp - one full successful monitor tick at 480 x 640: the
// stand-in host's screen with its read-outs smoothed (the ClearType key, so
// the costliest sampling mode, 6), the world datum (a conversion), the key
// option, the bottom-bar and indicator probes and a track log line. Reports
// the time of one tick and the device calls it makes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "app/app_state.h"
#include "app/monitor_tick.h"
#include "core/device.h"
#include "gdi/screen.h"
#include "kernel/processes.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "programs/host/host.h"
#include "programs/host/host_contract.h"

namespace {

benchmark::State* g_state = nullptr;

int WINAPI tickBenchEntry(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  benchmark::State& state = *g_state;
  // The key option's hook needs the tool's module, as the tool's start gives
  // it; without it every tick would fail to hook and open a box.
  AppState.appInstance = instance;
  AppState.coordLabel = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), 0, 0, 0, 200, 20, nullptr, nullptr, nullptr, nullptr);
  dev::Device& d = dev::device();
  for (const char* call : {"GetDC", "RegOpenKeyExW", "RegQueryValueExW", "SetWindowsHookExW", "_wfopen"})
    d.faults[call] = dev::Device::Fault{};
  monitorTick();  // installs the hook; every later tick finds it in place
  uint64_t pixels = dev::getPixelCalls(), dcs = d.faults["GetDC"].count;
  uint64_t registry = d.faults["RegOpenKeyExW"].count + d.faults["RegQueryValueExW"].count;
  uint64_t files = d.faults["_wfopen"].count;
  uint64_t ticks = 0;
  for (auto _ : state) {
    monitorTick();
    ++ticks;
  }
  if (AppState.currentLon != 503080407) state.SkipWithError("the tick did not read the host");
  auto perTick = [&](uint64_t now, uint64_t before) { return static_cast<double>(now - before) / ticks; };
  state.counters["GetPixel"] = perTick(dev::getPixelCalls(), pixels);
  state.counters["GetDC"] = perTick(d.faults["GetDC"].count, dcs);
  state.counters["registry"] = perTick(d.faults["RegOpenKeyExW"].count + d.faults["RegQueryValueExW"].count, registry);
  state.counters["fileOpens"] = perTick(d.faults["_wfopen"].count, files);
  return 0;
}

void fullTick(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    dev::DeviceConfig config;
    config.screenWidth = 480;
    config.screenHeight = 640;
    config.root = pattern;
    dev::Device device(config);
    dev::registryCreateKey(HKEY_LOCAL_MACHINE, hostcontract::CLEARTYPE_REGISTRY_KEY);
    dev::registrySetDword(HKEY_CURRENT_USER, hostcontract::REGISTRY_KEY, hostcontract::DATUM_VALUE, 1);
    host::HostState& hs = host::hostState();
    hs.indicator = true;
    hs.lonText = u"139°44′28.86";
    hs.latText = u"35°41′22.12";
    host::paintHostScreen();
    dev::makeDeviceFolder(u"\\Log");

    resetAppState();
    AppState.scale = 2;
    AppState.clearTypeKeyMissing = 0;
    AppState.screenWidth = 480;
    AppState.screenHeight = 640;
    AppState.powerOptionEnabled = 1;
    AppState.keyOptionEnabled = 1;
    AppState.trackLogEnabled = 1;
    wsprintfW(AppState.logFolder, TEXT("\\Log\\"));
    wsprintfW(AppState.trackLogName, TEXT("bench"));

    dev::Program program;
    program.name = "tickBench";
    program.matches = [](const std::u16string& name) { return name == u"tickbench.exe"; };
    program.entry = tickBenchEntry;
    dev::installProgram(program);
    dev::writeDeviceFile(u"\\Windows\\tickbench.exe", "MZ");
    g_state = &state;
    dev::runProgram(u"\\Windows\\tickbench.exe");
    g_state = nullptr;
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(fullTick)->Unit(benchmark::kMicrosecond);

}  // namespace
