// steps.h - the table of timeline step kinds (their shape:
// model/step_kind.h). Each kind checks its value when the scenario is
// loaded and carries itself out at its time. A new kind is one function
// that adds entries to the table, called from buildStepKinds() in
// steps.cpp; the loader looks names up here only.
#ifndef VTALARM_SIM_STEPS_H
#define VTALARM_SIM_STEPS_H

#include <string>
#include <vector>

#include "model/step_kind.h"

namespace sim {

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
// steps_state.cpp: every AppState field of the running tool, as the
// `state` event holds them.
Json appStateFields();

}  // namespace sim

#endif
