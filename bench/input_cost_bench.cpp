// input_cost_bench.cpp - what crafted inputs cost the device's text
// streams: one line of 4 MiB read with fgetws in 256-unit pieces (the way
// the tool reads vta.txt) must cost about its length, not its square.
// The point file's seek-back cost is in points_bench.cpp.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/device.h"
#include "kernel/storage.h"

namespace {

constexpr size_t LINE_BYTES = 4u << 20;
constexpr const char16_t* FILE_PATH = u"\\vta.txt";

void oneLongLine(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vtalarm-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::filesystem::path root = pattern;
  {
    dev::DeviceConfig config;
    config.root = root;
    auto device = std::make_unique<dev::Device>(config);
    dev::writeDeviceFile(FILE_PATH, std::string(LINE_BYTES, '7') + "\n1\n");
    size_t units = 0;
    for (auto _ : state) {
      FILE* f = _wfopen(FILE_PATH, u"r");
      WCHAR buffer[256];
      while (fgetws(buffer, 256, f)) units += wcslen(buffer);
      std::fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(units));
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(oneLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
