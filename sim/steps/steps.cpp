// steps.cpp - the step kind table, built once from the files that add kinds.
#include "steps/steps.h"

namespace sim {

namespace {

std::vector<StepKind> buildStepKinds() {
  std::vector<StepKind> table;
  addBasicSteps(table);
  addKeySteps(table);
  addInputSteps(table);
  addStateSteps(table);
  addPositionSteps(table);
  addTapSteps(table);
  return table;
}

const std::vector<StepKind>& stepKinds() {
  static const std::vector<StepKind> table = buildStepKinds();
  return table;
}

}  // namespace

const StepKind* findStepKind(const std::string& name) {
  for (const StepKind& kind : stepKinds())
    if (kind.name == name) return &kind;
  return nullptr;
}

std::vector<std::string> stepKindNames() {
  std::vector<std::string> names;
  for (const StepKind& kind : stepKinds()) names.push_back(kind.name);
  return names;
}

}  // namespace sim
