// steps.h - the table of timeline step kinds. Each kind checks its value
// when the scenario is loaded and carries itself out at its time. A new
// kind is one function that adds entries to the table, called from
// buildStepKinds() in steps.cpp; the loader looks names up here only.
#ifndef VTALARM_SIM_STEPS_H
#define VTALARM_SIM_STEPS_H

#include <functional>
#include <string>
#include <vector>

#include "scenario/checker.h"
#include "scenario/scenario.h"

namespace sim {

class Run;

struct StepKind {
  std::string name;
  // Checks the value of a step; place is that of the value.
  std::function<void(const Json& value, const std::string& place, Checker& checker)> check;
  // Carries a step out; runs as the world at the step's time.
  std::function<void(const Step& step, Run& run)> execute;
};

// Null for an unknown name.
const StepKind* findStepKind(const std::string& name);
// All names, in the table's order.
std::vector<std::string> stepKindNames();

// The kinds each file adds.
void addBasicSteps(std::vector<StepKind>& table);  // steps_basic.cpp: screenshot, exit
void addKeySteps(std::vector<StepKind>& table);    // steps_keys.cpp: key, power, fault
void addInputSteps(std::vector<StepKind>& table);  // steps_input.cpp: command, select, doubleTap, enter, foreground
void addStateSteps(std::vector<StepKind>& table);  // steps_state.cpp: state
void addPositionSteps(std::vector<StepKind>& table);  // steps_position.cpp: position, drive, host
void addTapSteps(std::vector<StepKind>& table);       // steps_tap.cpp: tap
// steps_position.cpp: reads the track files of the scenario's `drive` steps
// (throws std::runtime_error naming the step and line of a problem).
void loadDriveTracks(const Scenario& scenario);
// steps_keys.cpp: sets the AC line status from a `power` value (the device's
// start value or a step's); null leaves it as it is.
void applyDevicePower(const Json& power);
// steps_state.cpp: every AppState field of the running tool, as the
// `state` event holds them.
Json appStateFields();

}  // namespace sim

#endif
