// fault_sweep_test.cpp - every fault point of the device's table, failed at
// the calls the demo scenario makes of it: once at call N, and at every
// call from N on. Each run must end without a crash and without the device
// getting stuck, and must leave no device context, stream or registry key
// open once the tool has exited.
//
// A baseline run counts the calls of every point; the sweep then takes
// every N of a point called up to SWEEP_ALL_UP_TO times, and beyond that
// the first four calls, the last two and SWEEP_SPREAD more spread evenly
// between (a point like GetDC is called once a tick, thousands of times,
// and its calls past the first few meet the same code). Points the demo
// never calls are not swept. One test a point, so that they run side by
// side.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/device.h"
#include "core/fault_points.h"
#include "device_fixture.h"
#include "gdi/screen.h"
#include "kernel/registry.h"
#include "kernel/storage.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace {

constexpr uint64_t SWEEP_ALL_UP_TO = 12;
constexpr uint64_t SWEEP_SPREAD = 6;

struct Ended {
  sim::RunResult result;
  std::map<std::string, uint64_t> calls;  // of every point, when counted
  size_t dcs = 0, streams = 0, keys = 0;  // left open at the end
};

const sim::Scenario& demo() {
  static const sim::Scenario scenario = sim::loadScenario(std::string(VTA_SOURCE_DIR) + "/scenarios/demo.json");
  return scenario;
}

// The demo with the faults set (none: every point counted).
Ended play(const std::map<std::string, dev::Device::Fault>& faults) {
  testsupport::TempDir out;
  Ended e;
  sim::RunOptions options;
  options.outDir = out.path();
  options.keepEvents = false;
  size_t streamsBefore = dev::openStreams();
  options.beforeStart = [&] {
    dev::Device& d = dev::device();
    if (faults.empty())
      for (const std::string& name : dev::faultPointNames()) d.faults[name] = {};
    for (const auto& [name, fault] : faults) d.faults[name] = fault;
  };
  options.afterEnd = [&] {
    dev::Device& d = dev::device();
    for (const auto& [name, fault] : d.faults) e.calls[name] = fault.count;
    e.dcs = dev::openDCs();
    e.streams = dev::openStreams() - streamsBefore;
    e.keys = dev::openRegistryKeys();
  };
  e.result = sim::runScenario(demo(), options);
  return e;
}

const std::map<std::string, uint64_t>& baselineCalls() {
  static const std::map<std::string, uint64_t> calls = [] {
    Ended e = play({});
    EXPECT_EQ(e.result.status, 0) << e.result.problem;
    return e.calls;
  }();
  return calls;
}

// The call numbers swept of a point called `count` times.
std::vector<uint64_t> sweptCalls(uint64_t count) {
  std::set<uint64_t> n;
  if (count <= SWEEP_ALL_UP_TO) {
    for (uint64_t i = 1; i <= count; ++i) n.insert(i);
  } else {
    for (uint64_t i = 1; i <= 4; ++i) n.insert(i);
    n.insert(count - 1);
    n.insert(count);
    for (uint64_t k = 1; k <= SWEEP_SPREAD; ++k) n.insert(4 + k * (count - 6) / (SWEEP_SPREAD + 1));
  }
  return {n.begin(), n.end()};
}

class FaultSweep : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(FaultSweep, EveryCallFailedOnceAndFromThereOnEndsCleanly) {
  const std::string& point = GetParam();
  uint64_t count = baselineCalls().count(point) ? baselineCalls().at(point) : 0;
  if (count == 0) GTEST_SKIP() << point << " is not called by the demo";
  for (uint64_t n : sweptCalls(count)) {
    for (bool fromThereOn : {false, true}) {
      SCOPED_TRACE(point + (fromThereOn ? " from call " : " at call ") + std::to_string(n) + " of " +
                   std::to_string(count));
      dev::Device::Fault fault;
      if (fromThereOn) fault.failFrom = n;
      else fault.calls = {n};
      Ended e = play({{point, fault}});
      // The run ends: the tool exits, or, when a failure keeps it from
      // exiting (a box that no longer asks), it is halted after its grace.
      EXPECT_TRUE(e.result.status == 0 || e.result.problem.find("still running") != std::string::npos ||
                  e.result.problem.find("did not exit") != std::string::npos)
          << e.result.problem;
      EXPECT_EQ(e.result.problem.find("stuck"), std::string::npos) << e.result.problem;
      if (e.result.programExitCode) {
        EXPECT_EQ(e.dcs, 0u) << "device contexts left open";
        EXPECT_EQ(e.streams, 0u) << "streams left open";
        EXPECT_EQ(e.keys, 0u) << "registry keys left open";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Points, FaultSweep, ::testing::ValuesIn(dev::faultPointNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
