// device_bench.cpp - the device's speed: one device hour of the ticker's
// 998 ms timer loop (message loop, timers, clock, events), played through
// the runner as a scenario would be. It must take well under a second.
#include <benchmark/benchmark.h>

#include "run/run.h"
#include "scenario/scenario.h"

namespace {

void tickerHour(benchmark::State& state) {
  sim::Scenario scenario =
      sim::parseScenario(R"({"device": {"toolPath": "\\Windows\\ticker.exe"}, "end": 3600})", "bench.json", ".");
  size_t ticks = 0;
  for (auto _ : state) {
    sim::RunResult r = sim::runScenario(scenario, {});
    if (r.status != 0) {
      state.SkipWithError(r.problem.c_str());
      break;
    }
    for (const sim::Json& e : r.events) ticks += e["event"] == "tick";
  }
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(tickerHour)->Unit(benchmark::kMillisecond);

}  // namespace
