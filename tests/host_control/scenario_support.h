// scenario_support.h - the real tool and the stand-in host in whole
// scenarios for the host-control tests: a device with a host executable and
// the host running, world actions at chosen times (to look at the device
// while it runs), and the events of the run.
#ifndef VTALARM_TESTS_HOST_CONTROL_SCENARIO_SUPPORT_H
#define VTALARM_TESTS_HOST_CONTROL_SCENARIO_SUPPORT_H

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/device.h"
#include "run/run.h"
#include "scenario/scenario.h"

namespace hctest {

using Json = sim::Json;

// A scenario with the host (edition 1) running and showing a position, the
// start-up file dialog cancelled at once; `host` and `extra` are merged into
// the scenario's host object and top level.
inline Json hostScenario(const Json& timeline, double end, const Json& host = Json::object(),
                         const Json& answers = Json::array()) {
  Json s = {
      {"device", {{"files", {{{"path", "\\Program Files\\Tessarine\\VontraD10.exe"}, {"size", 100000}}}}}},
      {"host",
       {{"running", true}, {"position", {{"lon", "139°44′28.86"}, {"lat", "35°41′22.12"}}}}},
      {"answers", Json::array({{{"dialog", "open"}, {"cancel", true}, {"after", 0}}})},
      {"timeline", timeline},
      {"end", end},
  };
  for (auto it = host.begin(); it != host.end(); ++it) s["host"][it.key()] = it.value();
  for (const Json& a : answers) s["answers"].push_back(a);
  return s;
}

// World actions the run carries out at their device times (seconds).
using Probes = std::vector<std::pair<double, std::function<void()>>>;

inline sim::RunResult play(const Json& scenario, const Probes& probes = {}) {
  sim::Scenario s = sim::parseScenario(scenario.dump(), "host-control-test.json", ".");
  sim::RunOptions options;
  options.beforeStart = [&probes] {
    for (const auto& [seconds, fn] : probes)
      dev::device().schedule(static_cast<uint64_t>(std::llround(seconds * 1000)), 0, "probe", fn);
  };
  return sim::runScenario(s, options);
}

inline std::vector<Json> named(const sim::RunResult& r, const std::string& name) {
  std::vector<Json> out;
  for (const Json& e : r.events)
    if (e["event"] == name) out.push_back(e);
  return out;
}

inline uint64_t ms(const Json& event) { return static_cast<uint64_t>(std::llround(event["t"].get<double>() * 1000)); }

}  // namespace hctest

#endif
