// scenario_model.cpp - what the model's parts compute for themselves:
// times in device milliseconds, the steps' inputs read before a run.
#include "model/scenario_model.h"

#include <cmath>

#include "model/step_kind.h"

namespace sim {

uint64_t secondsToMs(const Json& seconds) {
  double s = seconds.get<double>();
  if (!std::isfinite(s) || s <= 0) return 0;
  if (s > MAX_SCENARIO_SECONDS) s = MAX_SCENARIO_SECONDS;
  return static_cast<uint64_t>(std::llround(s * 1000.0));
}

void loadStepInputs(const Scenario& scenario) {
  for (const Step& step : scenario.timeline)
    if (step.kind && step.kind->load) step.kind->load(step, scenario);
}

}  // namespace sim
