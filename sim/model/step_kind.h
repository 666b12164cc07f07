// step_kind.h - the shape of a timeline step kind: how it checks its value
// when the scenario is loaded, what it reads before the run starts, and
// how it carries itself out at its time. The kinds themselves are the
// table of sim/steps/; a loaded step points at its kind, so the run calls
// it without knowing the table.
#ifndef VTALARM_SIM_MODEL_STEP_KIND_H
#define VTALARM_SIM_MODEL_STEP_KIND_H

#include <functional>
#include <string>

#include "model/checker.h"
#include "model/scenario_model.h"

namespace sim {

class Run;

struct StepKind {
  std::string name;
  // Checks the value of a step; place is that of the value.
  std::function<void(const Json& value, const std::string& place, Checker& checker)> check;
  // Carries a step out; runs as the world at the step's time.
  std::function<void(const Step& step, Run& run)> execute;
  // Reads what the step needs from files before the run starts (a
  // `drive`'s track), or none; throws std::runtime_error naming the step.
  std::function<void(const Step& step, const Scenario& scenario)> load = nullptr;
};

// Each step's load, in the timeline's order (throws as load does).
void loadStepInputs(const Scenario& scenario);

}  // namespace sim

#endif
